// Preloaded into the installed program (LD_PRELOAD) to work its real window
// as an operator would, with nobody at the screen: it waits for the window,
// types the two folders from QEN_DRIVER_SOURCE and QEN_DRIVER_RESULT, clicks
// "2. Open" and "4. Tạo file", then "5. Thoát". Each step is printed as a
// line on stdout; a message box is printed and closed, so a refused start
// ends instead of waiting for a click.
#include "driven_window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>


using driven_window::mainWindow;
using driven_window::print;
using driven_window::waitForCommand;

namespace {

void click(QWidget* window, const char* name)
{
    auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(name));
    if (!button) {
        print(QStringLiteral("MISSING|%1").arg(QString::fromLatin1(name)));
        QApplication::exit(98);
        return;
    }
    button->click();
}

bool closeBox()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
        return false;
    print(QStringLiteral("BOX|%1|%2").arg(box->windowTitle(), box->text()));
    box->done(QMessageBox::Ok);
    return true;
}

void workTheWindow(QWidget* window)
{
    print(QStringLiteral("DESKTOP|%1").arg(QGuiApplication::desktopFileName()));
    print(QStringLiteral("WINDOW|%1").arg(window->windowTitle()));

    window->findChild<QObject*>(QStringLiteral("txtPathS"))->setProperty("text", qEnvironmentVariable("QEN_DRIVER_SOURCE"));
    window->findChild<QObject*>(QStringLiteral("txtPath"))->setProperty("text", qEnvironmentVariable("QEN_DRIVER_RESULT"));
    click(window, "Button3");
    waitForCommand(window);
    auto* rows = window->findChild<QWidget*>(QStringLiteral("DBGridEh1"))->findChild<QAbstractItemView*>();
    print(QStringLiteral("UNITS|%1").arg(rows && rows->model() ? rows->model()->rowCount() : -1));

    click(window, "btChap_nhan"); // "4. Tạo file"
    waitForCommand(window);
    const QString log = window->findChild<QPlainTextEdit*>(QStringLiteral("mLog"))->toPlainText();
    print(QStringLiteral("LOG|%1").arg(log.trimmed().section(u'\n', -1)));

    click(window, "Button4");
}

void startDriving()
{
    // Two timers: a timer does not fire again while its own handler runs, and
    // a box shown inside a command runs inside the window timer's handler.
    auto* boxes = new QTimer(qApp);
    QObject::connect(boxes, &QTimer::timeout, boxes, &closeBox);
    boxes->start(50);

    auto* window = new QTimer(qApp);
    QObject::connect(window, &QTimer::timeout, window, [window] {
        if (QWidget* form = mainWindow()) {
            window->stop();
            workTheWindow(form);
        }
    });
    window->start(50);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriving)
