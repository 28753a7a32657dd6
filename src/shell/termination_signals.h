#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QSocketNotifier;

namespace qen {

// SIGTERM (a logout, `kill`), SIGINT (Ctrl+C) and SIGHUP (the terminal gone)
// end the program the way its close button does: at once between commands,
// once the command has ended during one (the window's deferred close).
//
// The embedded engine puts handlers of its own on SIGINT and SIGTERM when it
// loads, which shut the engine down and leave the window up. So no handler
// is used at all: the signals are blocked in every thread and read from a
// signalfd on the main thread's event loop, where nobody else can take them.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // Blocks the three signals in the calling thread, and so in every thread
    // started after it: call first thing in main, before the toolkit or the
    // engine starts a thread. Until a TerminationSignals reads them, they wait.
    static void block();

    // Reads them from here on, those that came before included.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // The window a signal closes; one that came before it is carried out once
    // the event loop runs. A box shown meanwhile, or later until the program
    // ends, is answered as its close button would (OK for a message, Cancel
    // for a question): the operator may be gone. Before there is a window, a
    // signal answers the start-up box and is kept for the window.
    void endWith(QWidget* window);

private:
    void read();
    void end();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QPointer<QWidget> window_;
    bool asked_ = false;
};

} // namespace qen
