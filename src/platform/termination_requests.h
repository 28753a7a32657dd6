#pragma once

#include <functional>
#include <memory>

namespace qen::platform {

// Asked from outside to end the program: on POSIX SIGTERM (a logout, `kill`),
// SIGINT (Ctrl+C) and SIGHUP (the terminal gone); on Windows the end of the
// session (WM_ENDSESSION, a logoff or shutdown) and a console's Ctrl+C,
// Ctrl+Break or its closing. Each request calls the given function, on a
// thread of this class's own: the caller hands it to its own loop.
class TerminationRequests {
public:
    // Keeps every request waiting until a TerminationRequests listens: call
    // first thing in main, before the toolkit or the embedded engine starts a
    // thread. On POSIX the three signals are blocked in the calling thread,
    // and so in every thread started after it (the engine puts handlers on
    // SIGINT and SIGTERM when it loads, which would shut it down under the
    // window); on Windows a console's Ctrl+C no longer ends the process.
    static void hold();

    // Listens from here on, to those held before too. A program that cannot
    // listen (no signalfd, no thread) keeps them waiting: no worse than one
    // that ignores them.
    explicit TerminationRequests(std::function<void()> onRequest);
    // Stops listening. On Windows a session's end or a console's closing that
    // waits for the program to finish is let go here: the system ends the
    // process soon after.
    ~TerminationRequests();
    TerminationRequests(const TerminationRequests&) = delete;
    TerminationRequests& operator=(const TerminationRequests&) = delete;

private:
    struct Listener;
    std::unique_ptr<Listener> listener_;
};

} // namespace qen::platform
