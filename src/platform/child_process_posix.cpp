/*
 * Spawns a program with a socket for its input and a pipe for its output, and serves the parent's
 * ends without blocking. start fills State once nothing can fail any more; send, receive,
 * closeInput, kill and ended then work on it, and waitForChildren polls the descriptors of several
 * children together. A valid pidfd in State means started and not yet reaped, the condition for
 * using the pid. The functions after waitForChildren run in the child, over duplicates of its
 * standard input and output.
 */
#include "platform/child_process.h"

#include "platform/system_error_text.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qen::platform {

struct ChildProcess::State {
    pid_t pid = -1;
    UniqueHandle input;   // a socket: a child gone makes a send fail, not raise SIGPIPE
    UniqueHandle output;  // a pipe
    UniqueHandle process; // a pidfd, until reaped
    // Set when send finds the socket full. waitForChildren asks for POLLOUT only then: a socket
    // with room is writable at once and would end each wait.
    bool inputBlocked = false;
    bool reaped = false;
    // As waitpid gave it; ended decodes it on each call.
    int status = 0;
};

namespace {

// Frees the spawn's settings whatever happens.
struct SpawnSettings {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSettings()
    {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attributes);
    }
    ~SpawnSettings()
    {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    }
    // A copy would destroy the same settings twice.
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
};

void setNonBlocking(const UniqueHandle& h)
{
    ::fcntl(h.fd(), F_SETFL, ::fcntl(h.fd(), F_GETFL) | O_NONBLOCK);
}

} // namespace

ChildProcess::ChildProcess() : s_(std::make_unique<State>()) {}

ChildProcess::~ChildProcess()
{
    // Until it is reaped the child keeps its pid, even when dead, so the signal cannot reach
    // another process that was given the same number.
    if (s_->process.valid()) {
        ::kill(s_->pid, SIGKILL);
        ::waitpid(s_->pid, nullptr, 0);
    }
}

std::error_code ChildProcess::start(const std::string& program)
{
    int pair[2];
    int pipe[2];
    // Close-on-exec keeps both ends out of other programs we start. The dup2 copies made for the
    // child do not carry the flag, so they survive its exec.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return lastSystemError();
    UniqueHandle input(pair[0]);
    UniqueHandle childInput(pair[1]);
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return lastSystemError();
    UniqueHandle output(pipe[0]);
    UniqueHandle childOutput(pipe[1]);

    SpawnSettings s;
    // Only its three standard descriptors.
    ::posix_spawn_file_actions_adddup2(&s.actions, childInput.fd(), STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&s.actions, childOutput.fd(), STDOUT_FILENO);
    ::posix_spawn_file_actions_addclosefrom_np(&s.actions, STDERR_FILENO + 1);
    // No signal blocked or ignored that the program blocks or ignores.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Handlers fall back to the default at exec, but an ignored signal stays ignored, so it has to
    // be named here.
    sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigmask(&s.attributes, &none);
    ::posix_spawnattr_setsigdefault(&s.attributes, &defaults);
    ::posix_spawnattr_setflags(&s.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    // The error number is the return value; errno is not the place to look.
    if (const int rc = ::posix_spawn(&pid, program.c_str(), &s.actions, &s.attributes, argv, environ); rc != 0)
        return {rc, std::generic_category()};
    // Nothing has reaped the child yet, so the pid still names it even if it has already ended.
    UniqueHandle process(::syscall(SYS_pidfd_open, pid, 0));
    if (!process.valid()) {
        // Taken first, as the two calls below may change errno.
        const std::error_code error = lastSystemError();
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return error;
    }
    // The two ends of a socket pair or pipe have separate file flags, so the child's own reads and
    // writes still block.
    setNonBlocking(input);
    setNonBlocking(output);
    // An earlier return leaves State as it was and the local handles close their ends. The child's
    // ends close on return here too; while we held the output's write end, the end of the output
    // could not be seen.
    s_->pid = pid;
    s_->input = std::move(input);
    s_->output = std::move(output);
    s_->process = std::move(process);
    return {};
}

std::error_code ChildProcess::send(const char* data, std::size_t size, std::size_t& sent)
{
    sent = 0;
    s_->inputBlocked = false;
    // Goes on until all is sent or the socket is full. Of 10000 bytes it may take 6000 and then
    // refuse: `sent` is 6000, the result is success, and the caller offers the rest from there
    // after a wait.
    while (sent < size) {
        if (!s_->input.valid())
            return std::make_error_code(std::errc::broken_pipe);
        const ssize_t n = ::send(s_->input.fd(), data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            s_->inputBlocked = true;
            return {};
        }
        return lastSystemError();
    }
    return {};
}

std::error_code ChildProcess::receive(char* buffer, std::size_t capacity, std::size_t& got, bool& ended)
{
    got = 0;
    ended = !s_->output.valid();
    while (!ended) {
        // One successful read per call; what does not fit stays in the pipe for the next. The
        // capacity must be above 0, as a read of no bytes returns 0 and would pass for the end.
        const ssize_t n = ::read(s_->output.fd(), buffer, capacity);
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return {};
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return {};
        // A read of 0 means every write end is closed, which is a normal end without an error.
        const std::error_code error = n < 0 ? lastSystemError() : std::error_code();
        // A pipe at its end polls as ready from then on; closing it takes it out of
        // waitForChildren's set.
        s_->output.reset();
        ended = true;
        return error;
    }
    return {};
}

void ChildProcess::closeInput()
{
    s_->input.reset();
    s_->inputBlocked = false;
}

void ChildProcess::kill()
{
    if (s_->process.valid())
        ::kill(s_->pid, SIGKILL);
}

bool ChildProcess::ended(ChildExit& how)
{
    // WNOHANG gives 0 while the child runs. It is reaped once; later calls answer from the stored
    // status.
    if (!s_->reaped && s_->process.valid() && ::waitpid(s_->pid, &s_->status, WNOHANG) == s_->pid) {
        s_->reaped = true;
        s_->process.reset();
    }
    if (!s_->reaped)
        return false;
    // An exit with 3 gives killed false and code 3; a SIGKILL gives killed true and code 9 with
    // the signal's name.
    how.killed = WIFSIGNALED(s_->status);
    how.code = how.killed ? WTERMSIG(s_->status) : WEXITSTATUS(s_->status);
    how.how = how.killed ? std::string(::strsignal(how.code)) : std::string();
    return true;
}

std::error_code waitForChildren(const std::vector<ChildProcess*>& children, int timeoutMs)
{
    std::vector<pollfd> fds;
    for (const ChildProcess* c : children) {
        const ChildProcess::State& s = *c->s_;
        if (s.output.valid())
            fds.push_back({s.output.fd(), POLLIN, 0});
        // A pidfd turns readable when its process ends and stays so until ended drops it, so a
        // caller that waits again without calling ended returns at once.
        if (s.process.valid())
            fds.push_back({s.process.fd(), POLLIN, 0});
        if (s.inputBlocked && s.input.valid())
            fds.push_back({s.input.fd(), POLLOUT, 0});
    }
    // A signal counts as a wake-up. Success does not say which child is ready, or that one is: the
    // caller asks each of them.
    if (::poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR)
        return lastSystemError();
    return {};
}

ParentChannels takeParentChannels()
{
    // Killed with the thread of the parent that started us.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::signal(SIGPIPE, SIG_DFL);
    // The minimum of 3 keeps the duplicates clear of the standard descriptors, so the dup2 below
    // cannot replace the answer's channel. Close-on-exec keeps them from programs the child
    // starts.
    ParentChannels out{UniqueHandle(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3)),
                       UniqueHandle(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3))};
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    return out;
}

std::error_code readFromParent(const UniqueHandle& job, char* buffer, std::size_t capacity, std::size_t& got,
                               int timeoutMs)
{
    got = 0;
    for (;;) {
        pollfd wait{job.fd(), POLLIN, 0};
        const int ready = ::poll(&wait, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return lastSystemError();
        if (ready == 0)
            return std::make_error_code(std::errc::timed_out);
        // A closed parent's end also makes poll report ready; the read then returns 0, which the
        // caller sees as `got` 0 with no error.
        const ssize_t n = ::read(job.fd(), buffer, capacity);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return lastSystemError();
        got = static_cast<std::size_t>(n);
        return {};
    }
}

std::error_code writeToParent(const UniqueHandle& answer, const char* data, std::size_t size)
{
    // A write may take only a part: with 10 bytes and 4 taken, `at` is 4 and the next write offers
    // the other 6.
    for (std::size_t at = 0; at < size;) {
        const ssize_t n = ::write(answer.fd(), data + at, size - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? lastSystemError() : std::make_error_code(std::errc::broken_pipe);
        at += static_cast<std::size_t>(n);
    }
    return {};
}

} // namespace qen::platform
