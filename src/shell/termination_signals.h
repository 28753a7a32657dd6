#pragma once

#include "platform/termination_requests.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace qen {

// Requests from outside to end the program (SIGTERM, SIGINT and SIGHUP on
// Linux; a logoff, a shutdown or a console's Ctrl+C on Windows; see
// platform::TerminationRequests) end it the way its close button does: at
// once between commands, once the command has ended during one (the window's
// deferred close). They are heard on a thread of the platform layer's and
// carried out on the window's event loop.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // Keeps the requests waiting until a TerminationSignals hears them: call
    // first thing in main, before the toolkit or the engine starts a thread.
    static void block() { platform::TerminationRequests::hold(); }

    // Hears them from here on, those that came before included.
    explicit TerminationSignals(QObject* parent = nullptr);

    // The window a request closes; one that came before it is carried out
    // once the event loop runs. A box shown meanwhile, or later until the
    // program ends, is answered as its close button would (OK for a message,
    // Cancel for a question): the operator may be gone. Before there is a
    // window, a request answers the start-up box and is kept for the window.
    void endWith(QWidget* window);

private:
    void requested();
    void end();

    QPointer<QWidget> window_;
    bool asked_ = false;
    platform::TerminationRequests requests_; // last: stops calling before the rest goes
};

} // namespace qen
