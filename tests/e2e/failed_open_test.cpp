// The window after an Open that fails, and after its working copy has gone
// from under an open list: no command acts on a file the fields no longer
// name or that is no longer there.
#include "command_end.h"
#include "data/dataset.h"
#include "shell/derire_form.h"
#include "widgets/grid/dbgrideh.h"
#include "widgets/grid/grid_view.h"
#include "recording_dialogs.h"
#include "sample_db.h"
#include "ui_DERIRE.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace {

using namespace qen::test;

class FailedOpen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(QDir().mkpath(source));
        ASSERT_TRUE(QDir().mkpath(tmp.filePath(QStringLiteral("trống"))));
        ASSERT_NO_FATAL_FAILURE(makeSampleDb(source + QStringLiteral("/ZAVEZO10.E"), 20, 64));
        window.show();
    }

    Ui::TDERIREForm& ui() { return window.controls(); }
    qen::TUnitDataSet& units() { return window.units(); }
    int gridRows() { return ui().DBGridEh1->view()->model()->rowCount(); }

    bool open(const QString& from, const QString& into)
    {
        ui().txtPathS->setText(from);
        ui().txtPath->setText(into);
        QTest::mouseClick(ui().Button3, Qt::LeftButton);
        return commandEnds(window);
    }
    void clickRow(int row)
    {
        QAbstractItemView* rows = ui().DBGridEh1->view();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(rows->model()->index(row, 1)).center());
    }
    // The units of a folder's working copy, read afresh by another Open.
    int unitsIn(const QString& folder)
    {
        if (!open(source, folder))
            return -1;
        return units().active() ? units().rowCount() : -1;
    }

    QTemporaryDir tmp;
    const QString source = tmp.filePath(QStringLiteral("gốc"));
    RecordingDialogs dialogs;
    qen::TDERIREForm window{dialogs};
};

// Folder A's list open; then an Open with neither master nor working copy:
// both messages, no list, and nothing pressed afterwards reaches A's copy.
TEST_F(FailedOpen, WithBothFilesMissingLeavesNoListAndNothingPressedAfterReachesTheOtherCopy)
{
    const QString a = tmp.filePath(QStringLiteral("A"));
    ASSERT_TRUE(open(source, a));
    ASSERT_EQ(units().rowCount(), 20);
    clickRow(19);
    ASSERT_TRUE(QFileInfo::exists(a + QStringLiteral("/.qen10lic-khoa")));

    const QString empty = tmp.filePath(QStringLiteral("trống"));
    const QString nowhere = tmp.filePath(QStringLiteral("không có/sâu"));
    ASSERT_TRUE(open(empty, nowhere));
    ASSERT_EQ(dialogs.boxes.size(), 2);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("File: %1/ZAVEZO10.E không có!").arg(empty));
    EXPECT_EQ(dialogs.boxes[1].text, QStringLiteral("File: %1/ZAVEZO10.E không có").arg(nowhere));
    EXPECT_FALSE(units().active());
    EXPECT_EQ(gridRows(), 0);
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("không có"))));
    EXPECT_FALSE(QFileInfo::exists(a + QStringLiteral("/.qen10lic-khoa"))) << "nothing open, nothing held";

    const QString log = ui().mLog->toPlainText();
    for (QPushButton* button : std::initializer_list<QPushButton*>{ui().Button2, ui().Button1, ui().Button2}) {
        clickRow(0);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(commandEnds(window));
    }
    EXPECT_EQ(dialogs.boxes.size(), 2) << dialogs.boxes.back().text.toStdString();
    EXPECT_EQ(ui().mLog->toPlainText(), log);
    EXPECT_EQ(unitsIn(a), 20);
}

// The working copy gone while its list is open (its folder deleted, as when
// a stick is pulled out): each command says so before it does anything,
// claims nothing of the missing file and makes no folder again.
TEST_F(FailedOpen, AWorkingCopyGoneFromUnderTheListIsNoticedBeforeTheNextCommand)
{
    dialogs.confirmAnswer = true;
    const struct {
        const char* name;
        std::function<void()> press;
    } commands[] = {
        {"3.1", [&] { QTest::mouseClick(ui().Button1, Qt::LeftButton); }},
        {"3.2", [&] { QTest::mouseClick(ui().Button2, Qt::LeftButton); }},
        {"4.", [&] { QTest::mouseClick(ui().btChap_nhan, Qt::LeftButton); }},
        {"batch", [&] { window.batchPackageAction().trigger(); }},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        const QString result = tmp.filePath(QStringLiteral("kết quả ") + QString::fromLatin1(command.name));
        ASSERT_TRUE(open(source, result));
        ASSERT_EQ(units().rowCount(), 20);
        clickRow(3);
        ASSERT_TRUE(QDir(result).removeRecursively());
        dialogs.boxes.clear();
        const QString log = ui().mLog->toPlainText();

        command.press();
        ASSERT_TRUE(commandEnds(window));
        ASSERT_EQ(dialogs.boxes.size(), 1);
        EXPECT_EQ(dialogs.boxes[0].kind, QStringLiteral("error"));
        EXPECT_TRUE(dialogs.boxes[0].text.startsWith(
            QStringLiteral("File làm việc %1/ZAVEZO10.E không còn nữa: thư mục kết quả đã bị xóa").arg(result)))
            << dialogs.boxes[0].text.toStdString();
        EXPECT_EQ(ui().mLog->toPlainText(), log) << "a line about a file that is not there";
        EXPECT_FALSE(QFileInfo::exists(result)) << "the folder made again";
        EXPECT_FALSE(units().active());
        EXPECT_EQ(gridRows(), 0);
    }
}

// A held Enter on "3.2": the key's repeats come between the deletions, and
// each would delete the next chosen row; one press deletes one unit.
TEST_F(FailedOpen, AHeldEnterOnThreePointTwoDeletesOneUnit)
{
    ASSERT_TRUE(open(source, tmp.filePath(QStringLiteral("A"))));
    clickRow(19);
    ui().Button2->setFocus();
    QTest::sendKeyEvent(QTest::KeyAction::Press, ui().Button2, Qt::Key_Return, QString(), Qt::NoModifier);
    ASSERT_TRUE(commandEnds(window));
    for (int repeat = 0; repeat < 5; ++repeat) {
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(ui().Button2, &held);
        ASSERT_TRUE(commandEnds(window));
    }
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxes.front().text.toStdString();
    EXPECT_EQ(units().rowCount(), 19);
    EXPECT_EQ(ui().mLog->toPlainText().count(QStringLiteral("Đã xóa đơn vị")), 1);
}

} // namespace
