// Preloaded into the program (LD_PRELOAD) to bring its real window to the
// moment a test sends it a signal. QEN_DRIVER_SOURCE and QEN_DRIVER_RESULT
// are typed into the two folder fields; QEN_DRIVER_STEP says how far to go:
//   "start"   the window is up: prints "READY" and waits;
//   "open"    clicks "2. Open": prints "OPENED|<rows>" and waits;
//   "missing" the same on a source folder without a master: Open's box;
//   "package" clicks "2. Open" then "4. Tạo file"; at the backup's first line
//             prints "PACKAGING" and, inside the command, waits until the
//             window has noted the close asked for meanwhile ("DEFERRED"),
//             then lets the command run on.
//   "package-there" clicks "2. Open", prints "OPENED|<rows>", then types
//             QEN_DRIVER_THERE into the result folder field and clicks
//             "4. Tạo file" there.
//   "batch"   clicks "2. Open", then starts the batch on every unit (its
//             question answered yes); at the first unit's line prints
//             "BATCHING" and waits; "batch-close" closes the window there too,
//             as its close button does; "batch-there" types QEN_DRIVER_THERE
//             into the result folder field first.
// "LOG|<line>" for each line of the log as the program ends, then "ENDED".
// A box is printed as "BOX|<text>" and left for the program to deal with.
#include "driven_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>


using driven_window::mainWindow;
using driven_window::print;
using driven_window::waitForCommand;

namespace {

QPointer<QPlainTextEdit> theLog;

void waitForTheDeferredClose()
{
    const QString line = QStringLiteral("Chương trình sẽ đóng khi việc đang làm xong.");
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && !theLog->toPlainText().contains(line))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    print(theLog->toPlainText().contains(line) ? QStringLiteral("DEFERRED") : QStringLiteral("NOT_DEFERRED"));
}

void workTheWindow(QWidget* window)
{
    theLog = window->findChild<QPlainTextEdit*>(QStringLiteral("mLog"));
    window->findChild<QObject*>(QStringLiteral("txtPathS"))->setProperty("text", qEnvironmentVariable("QEN_DRIVER_SOURCE"));
    window->findChild<QObject*>(QStringLiteral("txtPath"))->setProperty("text", qEnvironmentVariable("QEN_DRIVER_RESULT"));
    const QString step = qEnvironmentVariable("QEN_DRIVER_STEP");
    if (step == QStringLiteral("start")) {
        print(QStringLiteral("READY"));
        return;
    }
    window->findChild<QAbstractButton*>(QStringLiteral("Button3"))->click();
    waitForCommand(window);
    auto* rows = window->findChild<QWidget*>(QStringLiteral("DBGridEh1"))->findChild<QAbstractItemView*>();
    if (step == QStringLiteral("open") || step == QStringLiteral("missing") || step == QStringLiteral("package-there")) {
        print(QStringLiteral("OPENED|%1").arg(rows && rows->model() ? rows->model()->rowCount() : -1));
        if (step != QStringLiteral("package-there"))
            return;
        window->findChild<QObject*>(QStringLiteral("txtPath"))->setProperty("text", qEnvironmentVariable("QEN_DRIVER_THERE"));
        window->findChild<QAbstractButton*>(QStringLiteral("btChap_nhan"))->click();
        return;
    }
    if (step.startsWith(QStringLiteral("batch"))) {
        const bool closing = step == QStringLiteral("batch-close");
        QObject::connect(theLog, &QPlainTextEdit::textChanged, window, [window, closing] {
            static bool once = false;
            if (once || !theLog->toPlainText().contains(QStringLiteral("] TT ")))
                return;
            once = true;
            print(QStringLiteral("BATCHING"));
            if (closing)
                QTimer::singleShot(0, window, [window] { window->close(); });
        });
        if (step == QStringLiteral("batch-there"))
            window->findChild<QObject*>(QStringLiteral("txtPath"))->setProperty("text", qEnvironmentVariable("QEN_DRIVER_THERE"));
        for (QAction* action : window->actions())
            if (action->text().startsWith(QStringLiteral("Tạo file cho từng đơn vị")))
                action->trigger();
        return;
    }
    QObject::connect(theLog, &QPlainTextEdit::textChanged, window, [] {
        static bool once = false;
        if (once || !theLog->toPlainText().contains(QStringLiteral("gbak:")))
            return;
        once = true;
        print(QStringLiteral("PACKAGING"));
        waitForTheDeferredClose();
    });
    window->findChild<QAbstractButton*>(QStringLiteral("btChap_nhan"))->click();
    waitForCommand(window);
    print(QStringLiteral("PACKAGED"));
}

void startDriving()
{
    auto* boxes = new QTimer(qApp);
    QObject::connect(boxes, &QTimer::timeout, boxes, [] {
        static QPointer<QWidget> seen;
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box != seen) {
            seen = box;
            print(QStringLiteral("BOX|%1").arg(box->text()));
            // The batch's question, answered yes.
            if (qEnvironmentVariable("QEN_DRIVER_STEP").startsWith(QStringLiteral("batch")) && box->button(QMessageBox::Ok))
                box->button(QMessageBox::Ok)->click();
        }
    });
    boxes->start(50);

    auto* window = new QTimer(qApp);
    QObject::connect(window, &QTimer::timeout, window, [window] {
        if (QWidget* form = mainWindow()) {
            window->stop();
            workTheWindow(form);
        }
    });
    window->start(50);

    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        if (theLog)
            for (const QString& line : theLog->toPlainText().split(u'\n', Qt::SkipEmptyParts))
                print(QStringLiteral("LOG|") + line);
        print(QStringLiteral("ENDED"));
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriving)
