// The window while a command runs: what the operator does meanwhile is
// dropped, not carried out once the command has ended.
#include "command_end.h"
#include "data/dataset.h"
#include "shell/derire_form.h"
#include "widgets/folder_edit/folder_edit.h"
#include "widgets/grid/grid_view.h"
#include "widgets/grid/dbgrideh.h"
#include "common/durable_file.h"
#include "recording_dialogs.h"
#include "sample_db.h"
#include "ui_DERIRE.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace qen::test;
using F = qen::TUnitDataSet::Field;

class BusyWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(QDir().mkpath(tmp.path() + QStringLiteral("/gốc")));
        ASSERT_NO_FATAL_FAILURE(makeSampleDb(tmp.path() + QStringLiteral("/gốc/ZAVEZO10.E"), 40, 64));
        window.show();
        ui().txtPathS->setText(tmp.path() + QStringLiteral("/gốc"));
        ui().txtPath->setText(tmp.path() + QStringLiteral("/kết quả"));
        QTest::mouseClick(ui().Button3, Qt::LeftButton);
        ASSERT_TRUE(commandEnds(window));
        ASSERT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxes.front().text.toStdString();
        ASSERT_EQ(units().rowCount(), 40);
    }

    Ui::TDERIREForm& ui() { return window.controls(); }
    qen::TUnitDataSet& units() { return window.units(); }

    void select(int row)
    {
        QAbstractItemView* rows = ui().DBGridEh1->view();
        rows->setCurrentIndex(rows->model()->index(row, 1));
    }

    // A click the way the window system hands it over: queued, run by the event loop.
    static void queueClick(QWidget* w)
    {
        const QPointF at = QPointF(w->rect().center());
        const QPointF global = QPointF(w->mapToGlobal(w->rect().center()));
        QCoreApplication::postEvent(
            w, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            w, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }

    QTemporaryDir tmp;
    RecordingDialogs dialogs;
    qen::TDERIREForm window{dialogs};
};

TEST_F(BusyWindow, AClickMadeDuringAPruneIsDroppedNotCarriedOutAfterwards)
{
    // The queued click is a real one: on an idle window it deletes the selected unit.
    select(0);
    queueClick(ui().Button2);
    QCoreApplication::processEvents();
    ASSERT_TRUE(commandEnds(window));
    ASSERT_EQ(units().rowCount(), 39);

    select(7);
    const qint64 kept = units().asInt64(F::TT);
    // Made while "3.1" works: it must not delete the unit "3.1" keeps.
    queueClick(ui().Button2);
    QTest::mouseClick(ui().Button1, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(commandEnds(window));

    ASSERT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxes.front().text.toStdString();
    ASSERT_EQ(units().rowCount(), 1);
    EXPECT_EQ(units().asInt64(F::TT), kept);
    EXPECT_TRUE(ui().Button2->isEnabled());
    // What the file holds, read afresh.
    QTest::mouseClick(ui().Button3, Qt::LeftButton);
    ASSERT_TRUE(commandEnds(window));
    ASSERT_EQ(units().rowCount(), 1);
    EXPECT_EQ(units().asInt64(F::TT), kept);
}

TEST_F(BusyWindow, EscDuringAPruneStopsItAndWhatWasDeletedStays)
{
    select(3);
    const qint64 kept = units().asInt64(F::TT);
    // Pressed while "3.1" works.
    QCoreApplication::postEvent(ui().DBGridEh1->view(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QTest::mouseClick(ui().Button1, Qt::LeftButton);
    ASSERT_TRUE(commandEnds(window));

    ASSERT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxes.front().text.toStdString();
    const QStringList log = ui().mLog->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("Đã dừng theo yêu cầu"))) << log.last().toStdString();
    const int left = units().rowCount();
    EXPECT_GT(left, 1) << "stopped, not finished";

    // The list and the file agree, and the kept unit is there.
    QTest::mouseClick(ui().Button3, Qt::LeftButton);
    ASSERT_TRUE(commandEnds(window));
    EXPECT_EQ(units().rowCount(), left);
    bool found = false;
    for (int row = 0; row < units().rowCount(); ++row)
        found = found || units().value(row, F::TT).toLongLong() == kept;
    EXPECT_TRUE(found);

    // Esc pressed on an idle window stops nothing later: the next run finishes.
    QTest::keyClick(ui().DBGridEh1->view(), Qt::Key_Escape);
    for (int row = 0; row < units().rowCount(); ++row)
        if (units().value(row, F::TT).toLongLong() == kept)
            select(row);
    QTest::mouseClick(ui().Button1, Qt::LeftButton);
    ASSERT_TRUE(commandEnds(window));
    EXPECT_EQ(units().rowCount(), 1);
}

// Every command from the keyboard: Tab to its button, Enter. Afterwards the
// focus is where it was, so what is typed next never goes into the log.
TEST_F(BusyWindow, EveryCommandRunsByTabAndEnterAndTheFocusStaysOnItsButton)
{
    const auto tabTo = [&](QWidget* button) {
        ui().txtPath->setFocus();
        for (int i = 0; i < 10 && QApplication::focusWidget() != button; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget() == button;
    };
    const auto enterAndType = [&](QWidget* button) {
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_TRUE(commandEnds(window));
        EXPECT_EQ(QApplication::focusWidget(), button)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
        const QString log = ui().mLog->toPlainText();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
        EXPECT_EQ(ui().mLog->toPlainText(), log) << "typing went into the log";
    };

    select(4);
    ASSERT_TRUE(tabTo(ui().Button2));
    enterAndType(ui().Button2); // "3.2"
    EXPECT_EQ(units().rowCount(), 39);

    select(7);
    const qint64 kept = units().asInt64(F::TT);
    ASSERT_TRUE(tabTo(ui().Button1));
    enterAndType(ui().Button1); // "3.1"
    ASSERT_EQ(units().rowCount(), 1);
    EXPECT_EQ(units().asInt64(F::TT), kept);

    ASSERT_TRUE(tabTo(ui().btChap_nhan));
    enterAndType(ui().btChap_nhan); // "4. Tạo file"
    EXPECT_TRUE(QFile::exists(tmp.path() + QStringLiteral("/kết quả/QEN10LIC.ZIP")));
    EXPECT_FALSE(units().active());

    ASSERT_TRUE(tabTo(ui().Button3));
    enterAndType(ui().Button3); // "2. Open"
    EXPECT_EQ(units().rowCount(), 1);
    ASSERT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxes.front().text.toStdString();

    // From the search panel: the typed text goes back into it.
    ui().DBGridEh1->focusSearchPanel();
    QWidget* panel = QApplication::focusWidget();
    dialogs.confirmAnswer = true;
    QTest::keyClick(panel, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(commandEnds(window));
    EXPECT_EQ(QApplication::focusWidget(), panel);
    QTest::keyClicks(QApplication::focusWidget(), QString::number(kept));
    EXPECT_EQ(units().filterText(), QString::number(kept));
}

// The list and its signals stay on the window's thread; the files are written
// and flushed on another one.
TEST_F(BusyWindow, TheListChangesOnTheWindowsThreadAndTheFilesAreFlushedOnAnother)
{
    QThread* const windowThread = QThread::currentThread();
    std::atomic<int> listOffThread{0};
    std::atomic<int> flushesOnWindow{0};
    std::atomic<int> flushes{0};
    const auto onList = [&] {
        if (QThread::currentThread() != windowThread)
            ++listOffThread;
    };
    for (const auto& connection :
         {QObject::connect(&units(), &qen::TUnitDataSet::aboutToReset, &window, onList, Qt::DirectConnection),
          QObject::connect(&units(), &qen::TUnitDataSet::reset, &window, onList, Qt::DirectConnection),
          QObject::connect(&units(), &qen::TUnitDataSet::rowRemoved, &window, onList, Qt::DirectConnection),
          QObject::connect(&units(), &qen::TUnitDataSet::currentRowChanged, &window, onList, Qt::DirectConnection)})
        ASSERT_TRUE(connection);
    qen::setFlushObserver([&](qen::Flushed, const QString&) {
        ++flushes;
        if (QThread::currentThread() == windowThread)
            ++flushesOnWindow;
    });
    const auto flushObserverOff = qScopeGuard([] { qen::setFlushObserver({}); });

    select(2);
    QTest::mouseClick(ui().Button2, Qt::LeftButton); // "3.2"
    ASSERT_TRUE(commandEnds(window));
    select(5);
    QTest::mouseClick(ui().Button1, Qt::LeftButton); // "3.1"
    ASSERT_TRUE(commandEnds(window));
    QTest::mouseClick(ui().btChap_nhan, Qt::LeftButton); // "4. Tạo file"
    ASSERT_TRUE(commandEnds(window));
    ui().txtPath->setText(tmp.path() + QStringLiteral("/kết quả 2"));
    QTest::mouseClick(ui().Button3, Qt::LeftButton); // "2. Open" with a copy
    ASSERT_TRUE(commandEnds(window));

    ASSERT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxes.front().text.toStdString();
    EXPECT_EQ(units().rowCount(), 40);
    EXPECT_EQ(listOffThread, 0);
    EXPECT_GT(flushes, 4);
    EXPECT_EQ(flushesOnWindow, 0);
}

// The batch command from the keyboard, wherever the focus is, and from the
// grid's context menu; the list stays open as it was.
TEST_F(BusyWindow, PackagesForTheShownUnitsAfterTheQuestion)
{
    ui().DBGridEh1->focusSearchPanel();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
    const int shown = units().rowCount();
    ASSERT_GT(shown, 1);
    ASSERT_LT(shown, 40);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes.front().kind, QStringLiteral("confirm"));
    EXPECT_TRUE(dialogs.boxes.front().text.contains(QStringLiteral("%1 đơn vị").arg(shown)));
    EXPECT_TRUE(dialogs.boxes.front().text.contains(tmp.path() + QStringLiteral("/kết quả")));
    // Cancelled: nothing made.
    EXPECT_EQ(QDir(tmp.path() + QStringLiteral("/kết quả")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 0);

    dialogs.confirmAnswer = true;
    EXPECT_TRUE(ui().DBGridEh1->view()->actions().contains(&window.batchPackageAction()));
    window.batchPackageAction().trigger();
    ASSERT_TRUE(commandEnds(window));
    EXPECT_EQ(dialogs.boxes.size(), 2) << dialogs.boxes.back().text.toStdString();
    EXPECT_EQ(QDir(tmp.path() + QStringLiteral("/kết quả")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), shown);
    const QStringList log = ui().mLog->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("Kết quả: tạo được %1, lỗi 0").arg(shown))) << log.last().toStdString();
    EXPECT_TRUE(units().active());
    EXPECT_EQ(units().rowCount(), shown);
    EXPECT_TRUE(ui().Button1->isEnabled());
}

} // namespace
