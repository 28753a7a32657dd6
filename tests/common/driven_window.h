#pragma once

// What the libraries preloaded into the real program to work its window
// share: the line they print for the test, the window they look for, and
// the wait for a command's end.
#include <QApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QWidget>

#include <cstdio>

namespace driven_window {

// One line on stdout, line breaks kept inside it.
inline void print(const QString& line)
{
    QByteArray bytes = line.toUtf8();
    bytes.replace('\n', "\\n");
    std::printf("%s\n", bytes.constData());
    std::fflush(stdout);
}

// The program's main window, once it shows.
inline QWidget* mainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QStringLiteral("TDERIREForm"))
            return w;
    return nullptr;
}

// A command runs on after its click, on the window's worker; the window is
// back when its buttons are. Events run meanwhile, signals and boxes among them.
inline void waitForCommand(QWidget* window)
{
    auto* button = window->findChild<QWidget*>(QStringLiteral("Button3"));
    QDeadlineTimer deadline(120000);
    while (button && !button->isEnabled() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace driven_window
