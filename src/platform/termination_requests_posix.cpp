#include "platform/termination_requests.h"

#include <csignal>
#include <cstdint>
#include <system_error>
#include <thread>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace qen::platform {

namespace {

sigset_t endingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

// The signals stay blocked everywhere and are read from a signalfd, so no
// handler of anybody else's can take them.
struct TerminationRequests::Listener {
    int signals = -1;
    int stop = -1;
    std::thread thread;

    ~Listener()
    {
        if (thread.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(stop, &one, sizeof one);
            thread.join();
        }
        if (signals >= 0)
            ::close(signals);
        if (stop >= 0)
            ::close(stop);
    }

    void run(const std::function<void()>& onRequest) const
    {
        pollfd fds[2] = {{signals, POLLIN, 0}, {stop, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0)
                continue; // EINTR: nothing is caught here, but a debugger may stop us
            if (fds[1].revents)
                return;
            signalfd_siginfo info{};
            bool any = false;
            while (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
                any = true;
            if (any)
                onRequest();
        }
    }
};

void TerminationRequests::hold()
{
    const sigset_t set = endingSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationRequests::TerminationRequests(std::function<void()> onRequest) : listener_(std::make_unique<Listener>())
{
    const sigset_t set = endingSignals();
    listener_->signals = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    listener_->stop = ::eventfd(0, EFD_CLOEXEC);
    if (listener_->signals < 0 || listener_->stop < 0)
        return;
    try {
        listener_->thread = std::thread([listener = listener_.get(), onRequest = std::move(onRequest)] {
            listener->run(onRequest);
        });
    } catch (const std::system_error&) {
        // no thread: the signals keep waiting
    }
}

TerminationRequests::~TerminationRequests() = default;

} // namespace qen::platform
