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
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace qen::test;
using F = qen::TUnitDataSet::Field;

// Each test starts with the window shown and 40 units open from a new sample database in a
// temporary folder. The window reports through dialogs, so an empty boxes list is how a test tells
// that a command raised no message.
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

    // Setting the view's current index also moves the data set's current row, which is why the
    // tests can read units().asInt64(F::TT) straight afterwards.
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
        // postEvent takes ownership of the event, so it must come from new and is not deleted
        // here. The release below carries NoButton as its held buttons, because the left one is up
        // by then.
        QCoreApplication::postEvent(
            w, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            w, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }

    // The order matters: the window's constructor takes dialogs, and members are destroyed in
    // reverse, so the window goes before the dialogs and before the folder with its files.
    QTemporaryDir tmp;
    RecordingDialogs dialogs;
    qen::TDERIREForm window{dialogs};
};

// The first half proves that a queued click does delete: 40 units become 39. The second half
// queues the same click ahead of "3.1", which must leave 1. Were the click only delayed, it would
// delete the kept unit too and leave 0.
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
    // Runs whatever is still queued, so that a click held back instead of dropped would show in
    // the counts below.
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

// "3.1" chooses and checks its rows on the worker: a refusal found there is
// the same one box as before, with nothing deleted and the window usable.
TEST_F(BusyWindow, AKeptUnitWhoseTtRepeatsIsRefusedWithOneBoxAndNothingDeleted)
{
    const QString twins = tmp.path() + QStringLiteral("/cùng TT");
    ASSERT_TRUE(QDir().mkpath(twins));
    const QString working = twins + QStringLiteral("/ZAVEZO10.E");
    ASSERT_NO_FATAL_FAILURE(makeDbWithDdl(working, QStringLiteral(
        "CREATE TABLE DMDV (TT BIGINT, TEN_CQ1 VARCHAR(100), TEN_CQ2 VARCHAR(100), DULIEU BLOB);\n"
        "INSERT INTO DMDV VALUES (1, 'Một', NULL, NULL);\n"
        "INSERT INTO DMDV VALUES (2, 'Hai', NULL, NULL);\n"
        "INSERT INTO DMDV VALUES (1, 'Ba', NULL, NULL);\n"
        "INSERT INTO DMDV VALUES (3, 'Bốn', NULL, NULL);\n")));
    ui().txtPath->setText(twins);
    QTest::mouseClick(ui().Button3, Qt::LeftButton); // the working copy there is kept
    ASSERT_TRUE(commandEnds(window));
    ASSERT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxes.front().text.toStdString();
    ASSERT_EQ(units().rowCount(), 4);

    select(0);
    ASSERT_EQ(units().asString(F::TEN_CQ1), QStringLiteral("Một"));
    QTest::mouseClick(ui().Button1, Qt::LeftButton);
    ASSERT_TRUE(commandEnds(window));

    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes.front().text.startsWith(QStringLiteral("Không thể giữ lại đơn vị TT = 1")))
        << dialogs.boxes.front().text.toStdString();
    EXPECT_EQ(units().rowCount(), 4);
    EXPECT_EQ(units().asString(F::TEN_CQ1), QStringLiteral("Một"));
    EXPECT_TRUE(ui().Button1->isEnabled());
    // What the file holds, read afresh.
    QTest::mouseClick(ui().Button3, Qt::LeftButton);
    ASSERT_TRUE(commandEnds(window));
    EXPECT_EQ(units().rowCount(), 4);
}

// The Esc event waits in the queue before "3.1" is clicked, so the command meets it when events
// are handled during the run. Reopening the file afterwards shows whether the deletions made up to
// the stop were really stored.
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
    // How far the prune gets before it stops depends on timing, so the number is not fixed here;
    // it is only kept for comparison with the reopened file.
    const int left = units().rowCount();
    EXPECT_GT(left, 1) << "stopped, not finished";

    // The list and the file agree, and the kept unit is there.
    QTest::mouseClick(ui().Button3, Qt::LeftButton);
    ASSERT_TRUE(commandEnds(window));
    EXPECT_EQ(units().rowCount(), left);
    bool found = false;
    // Searched by TT, since deletions shift the row numbers and row 3 need not be the kept unit
    // any more.
    for (int row = 0; row < units().rowCount(); ++row)
        found = found || units().value(row, F::TT).toLongLong() == kept;
    EXPECT_TRUE(found);

    // Esc pressed on an idle window stops nothing later: the next run finishes.
    QTest::keyClick(ui().DBGridEh1->view(), Qt::Key_Escape);
    // "3.1" keeps the selected unit, so after the reopening the kept one has to be made current
    // again.
    for (int row = 0; row < units().rowCount(); ++row)
        if (units().value(row, F::TT).toLongLong() == kept)
            select(row);
    QTest::mouseClick(ui().Button1, Qt::LeftButton);
    ASSERT_TRUE(commandEnds(window));
    EXPECT_EQ(units().rowCount(), 1);
}

std::string nameOf(const QWidget* w)
{
    return w ? (w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName().toStdString()) : "nothing";
}

// Every command from the keyboard: Tab to its button, Enter. The focus never
// moves while the command runs (a screen reader would say every control it
// passed), and afterwards it is where it was, so what is typed next never
// goes into the log; after "2. Open" it is on the list.
TEST_F(BusyWindow, EveryCommandRunsByTabAndEnterAndTheFocusStaysOnItsButton)
{
    const auto tabTo = [&](QWidget* button) {
        ui().txtPath->setFocus();
        for (int i = 0; i < 10 && QApplication::focusWidget() != button; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget() == button;
    };
    const auto enterAndType = [&](QWidget* button, QWidget* after) {
        QStringList moves;
        const QMetaObject::Connection spy = QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget* from, QWidget* to) {
            moves << QString::fromStdString(nameOf(from) + " -> " + nameOf(to));
        });
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_TRUE(commandEnds(window));
        QObject::disconnect(spy);
        if (after == button)
            EXPECT_TRUE(moves.isEmpty()) << moves.join(QStringLiteral(", ")).toStdString();
        else
            EXPECT_EQ(moves, QStringList{QString::fromStdString(nameOf(button) + " -> " + nameOf(after))});
        EXPECT_EQ(QApplication::focusWidget(), after) << nameOf(QApplication::focusWidget());
        const QString log = ui().mLog->toPlainText();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
        EXPECT_EQ(ui().mLog->toPlainText(), log) << "typing went into the log";
    };

    select(4);
    ASSERT_TRUE(tabTo(ui().Button2));
    enterAndType(ui().Button2, ui().Button2); // "3.2"
    EXPECT_EQ(units().rowCount(), 39);

    select(7);
    const qint64 kept = units().asInt64(F::TT);
    ASSERT_TRUE(tabTo(ui().Button1));
    enterAndType(ui().Button1, ui().Button1); // "3.1"
    ASSERT_EQ(units().rowCount(), 1);
    EXPECT_EQ(units().asInt64(F::TT), kept);

    ASSERT_TRUE(tabTo(ui().btChap_nhan));
    enterAndType(ui().btChap_nhan, ui().btChap_nhan); // "4. Tạo file"
    EXPECT_TRUE(QFile::exists(tmp.path() + QStringLiteral("/kết quả/QEN10LIC.ZIP")));
    EXPECT_FALSE(units().active());

    ASSERT_TRUE(tabTo(ui().Button3));
    enterAndType(ui().Button3, ui().DBGridEh1->view()); // "2. Open": the list it shows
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
    // Counters are atomic because the flush observer is called on a thread other than the one that
    // reads them here.
    std::atomic<int> listOffThread{0};
    std::atomic<int> flushesOnWindow{0};
    std::atomic<int> flushes{0};
    const auto onList = [&] {
        if (QThread::currentThread() != windowThread)
            ++listOffThread;
    };
    // A direct connection runs onList on the thread that emits. With the default type, a signal
    // from another thread would be queued to the window's thread, and onList would count nothing.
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
    // The observer refers to local variables, so it has to be taken off on every way out,
    // including an ASSERT_ that returns early.
    const auto flushObserverOff = qScopeGuard([] { qen::setFlushObserver({}); });

    select(2);
    QTest::mouseClick(ui().Button2, Qt::LeftButton); // "3.2"
    ASSERT_TRUE(commandEnds(window));
    select(5);
    QTest::mouseClick(ui().Button1, Qt::LeftButton); // "3.1"
    ASSERT_TRUE(commandEnds(window));
    QTest::mouseClick(ui().btChap_nhan, Qt::LeftButton); // "4. Tạo file"
    ASSERT_TRUE(commandEnds(window));
    // A result folder not used before makes "2. Open" copy the source again. The deletions above
    // touched only the first copy, so the list is back at 40 units.
    ui().txtPath->setText(tmp.path() + QStringLiteral("/kết quả 2"));
    QTest::mouseClick(ui().Button3, Qt::LeftButton); // "2. Open" with a copy
    ASSERT_TRUE(commandEnds(window));

    ASSERT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxes.front().text.toStdString();
    EXPECT_EQ(units().rowCount(), 40);
    EXPECT_EQ(listOffThread, 0);
    // Without this lower bound, the zero expected below would also hold if no flush had been
    // observed at all.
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
    // The filter must leave several units but not all 40, or the counts below could not tell the
    // shown units from the whole list.
    ASSERT_GT(shown, 1);
    ASSERT_LT(shown, 40);

    // confirmAnswer has not been set yet, and the recorder's initial answer declines.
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
    // Two boxes in all, one question for each of the two runs; a third would be a message from the
    // batch itself.
    EXPECT_EQ(dialogs.boxes.size(), 2) << dialogs.boxes.back().text.toStdString();
    // Each shown unit gets a folder of its own, so the number of subfolders equals the number of
    // filtered rows.
    EXPECT_EQ(QDir(tmp.path() + QStringLiteral("/kết quả")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), shown);
    const QStringList log = ui().mLog->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("Kết quả: tạo được %1, lỗi 0").arg(shown))) << log.last().toStdString();
    EXPECT_TRUE(units().active());
    EXPECT_EQ(units().rowCount(), shown);
    EXPECT_TRUE(ui().Button1->isEnabled());
}

// Ctrl+F from every control of the window reaches the search panel; Esc in
// it clears the text, and the list shows every row again.
TEST_F(BusyWindow, CtrlFReachesTheSearchPanelFromAnywhereAndEscClearsIt)
{
    // A window shortcut answers only in the active window.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* const search = ui().DBGridEh1->searchEdit();
    const struct {
        const char* name;
        QWidget* widget;
    } from[] = {
        {"1.1", ui().txtPathS->lineEdit()}, {"1.2", ui().txtPath->lineEdit()}, {"2. Open", ui().Button3},
        {"3.1", ui().Button1},              {"3.2", ui().Button2},            {"4.", ui().btChap_nhan},
        {"5.", ui().Button4},               {"log", ui().mLog},               {"list", ui().DBGridEh1->view()},
    };
    const QString log = ui().mLog->toPlainText();
    for (const auto& c : from) {
        c.widget->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), c.widget) << c.name;
        QTest::keyClick(c.widget, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(QApplication::focusWidget(), search) << c.name << ": " << nameOf(QApplication::focusWidget());
    }
    EXPECT_EQ(ui().mLog->toPlainText(), log) << "Ctrl+F typed into the log";

    QTest::keyClicks(search, QStringLiteral("12"));
    ASSERT_LT(units().rowCount(), 40);
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_EQ(units().filterText(), QString());
    EXPECT_EQ(static_cast<QLineEdit*>(search)->text(), QString());
    EXPECT_EQ(units().rowCount(), 40);
    EXPECT_EQ(QApplication::focusWidget(), search);
}

// Esc in the search panel while "3.1" runs stops "3.1", as anywhere else,
// and leaves the search text, and with it the rows "3.1" was given, alone.
TEST_F(BusyWindow, EscInTheSearchPanelDuringAPruneStopsItAndKeepsTheSearchText)
{
    auto* search = ui().DBGridEh1->searchEdit();
    ui().DBGridEh1->focusSearchPanel();
    QTest::keyClicks(search, QStringLiteral("1"));
    const int shown = units().rowCount();
    ASSERT_GT(shown, 2);
    select(1);
    QCoreApplication::postEvent(search, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QTest::mouseClick(ui().Button1, Qt::LeftButton);
    ASSERT_TRUE(commandEnds(window));
    const QStringList log = ui().mLog->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("Đã dừng theo yêu cầu"))) << log.last().toStdString();
    EXPECT_EQ(search->text(), QStringLiteral("1"));
    EXPECT_EQ(units().rowCount(), shown);
}

// While a command runs the log scrolls, by the wheel over it and by the page
// and arrow keys wherever the focus is; other keys still do nothing, and the
// lines the command adds do not pull the log back to its end.
TEST_F(BusyWindow, TheLogScrollsWhileACommandRunsAndNothingElseTakesInput)
{
    QScrollBar* bar = ui().mLog->verticalScrollBar();
    for (int i = 0; i < 60; ++i)
        window.log().appendLine(QStringLiteral("dòng %1").arg(i));
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), bar->maximum());
    const QString source = ui().txtPathS->text();
    select(3);
    ui().Button1->setFocus();
    bool busy = false;
    int afterPageUp = -1;
    int afterWheel = -1;
    int afterCtrlHome = -1;
    QTimer::singleShot(0, &window, [&] {
        busy = window.busy();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
        afterPageUp = bar->value();
        QWheelEvent wheel(QPointF(5, 5), QPointF(ui().mLog->viewport()->mapToGlobal(QPoint(5, 5))), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(ui().mLog->viewport(), &wheel);
        afterWheel = bar->value();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
        afterCtrlHome = bar->value();
        QTest::keyClicks(ui().txtPathS->lineEdit(), QStringLiteral("xyz"));
        QTest::keyClick(ui().mLog, Qt::Key_A);
    });
    const int end = bar->maximum();
    QTest::keyClick(ui().Button1, Qt::Key_Return);
    ASSERT_TRUE(commandEnds(window));
    ASSERT_TRUE(busy);
    EXPECT_LT(afterPageUp, end);
    EXPECT_GT(afterWheel, afterPageUp) << "the wheel down";
    EXPECT_EQ(afterCtrlHome, 0);
    EXPECT_EQ(bar->value(), 0) << "the command's lines kept the place";
    EXPECT_EQ(ui().txtPathS->text(), source);
    EXPECT_FALSE(ui().mLog->toPlainText().contains(QStringLiteral("dòng 59\na"))) << "typed into the log";
    EXPECT_EQ(units().rowCount(), 1);
}

} // namespace
