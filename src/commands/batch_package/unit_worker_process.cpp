/*
 * Starts a worker with a socket for its job and a pipe for its answer, and follows it through
 * descriptors that one poll can wait on. waitForWorkerProcesses gathers the open descriptors of
 * all the workers and calls the handler of each one that is ready. A handler closes its descriptor
 * and sets it to -1 when that channel is finished, which is how the rest of the class knows what
 * is still running. The verdict in made() and why() joins the kill reason, the state of the answer
 * and the exit status, so it holds only once the worker is over.
 */
#include "unit_worker_process.h"

#include "errors.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qen {

namespace {

QString systemText(int err)
{
    return QString::fromStdString(std::generic_category().message(err));
}

// Leaves -1 behind, so a second call does nothing and the getters report the channel as finished.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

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
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
};

} // namespace

UnitWorkerProcess::UnitWorkerProcess(const QString& program, const QByteArray& job)
{
    // The job goes over a socket: a worker that is gone makes the send fail
    // instead of raising SIGPIPE in the program.
    int jobPair[2];
    int replyPipe[2];
    // Close-on-exec keeps both ends out of other programs started by this process; a stray copy
    // would hold the channel open after its owner is gone. The copies dup2 makes for the worker
    // lose that flag.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, jobPair) != 0)
        throw Error(QStringLiteral("không tạo được kênh cho tiến trình con: %1").arg(systemText(errno)));
    if (::pipe2(replyPipe, O_CLOEXEC) != 0) {
        // Kept before the close calls, which may change errno.
        const int err = errno;
        ::close(jobPair[0]);
        ::close(jobPair[1]);
        throw Error(QStringLiteral("không tạo được kênh cho tiến trình con: %1").arg(systemText(err)));
    }
    int childJob = jobPair[1];
    int childReply = replyPipe[1];
    jobFd_ = jobPair[0];
    replyFd_ = replyPipe[0];

    SpawnSettings s;
    // Only its three standard descriptors: none of the program's files (the
    // open working copy among them) stays open in a worker.
    ::posix_spawn_file_actions_adddup2(&s.actions, childJob, STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&s.actions, childReply, STDOUT_FILENO);
    ::posix_spawn_file_actions_addclosefrom_np(&s.actions, STDERR_FILENO + 1);
    // A signal mask and ignored signals pass through exec, so the worker is given an empty mask
    // and the default SIGPIPE whatever this thread has set.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigmask(&s.attributes, &none);
    ::posix_spawnattr_setsigdefault(&s.attributes, &defaults);
    ::posix_spawnattr_setflags(&s.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const QByteArray path = QFile::encodeName(program);
    char* argv[] = {const_cast<char*>(path.constData()), nullptr};
    // posix_spawn returns its error number, so the text below comes from `rc`, not errno.
    const int rc = ::posix_spawn(&pid_, path.constData(), &s.actions, &s.attributes, argv, environ);
    // The worker has its own copies now. If this process kept the write end of the pipe, the
    // answer would never reach its end.
    closeFd(childJob);
    closeFd(childReply);
    if (rc != 0) {
        pid_ = -1;
        closeFd(jobFd_);
        closeFd(replyFd_);
        throw Error(QStringLiteral("không chạy được %1: %2").arg(program, systemText(rc)));
    }
    // A pidfd becomes readable when the process ends, which lets poll wait for that along with the
    // pipes.
    processFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    // The destructor does not run for a constructor that throws, so the worker already started is
    // killed and reaped here.
    if (processFd_ < 0) {
        const int err = errno;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        closeFd(jobFd_);
        closeFd(replyFd_);
        throw Error(QStringLiteral("không theo dõi được tiến trình con: %1").arg(systemText(err)));
    }
    ::fcntl(replyFd_, F_SETFL, ::fcntl(replyFd_, F_GETFL) | O_NONBLOCK);
    quiet_.start();

    ::fcntl(jobFd_, F_SETFL, ::fcntl(jobFd_, F_GETFL) | O_NONBLOCK);
    pendingJob_ = job;
    // Sends what the socket takes at once; the rest waits in pendingJob_ until poll reports room.
    onJobWritable();
}

UnitWorkerProcess::~UnitWorkerProcess()
{
    // An open processFd_ means the worker is not reaped yet, so pid_ is still its own. After
    // reaping, the system may give that number to another process.
    if (processFd_ >= 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    closeFd(processFd_);
    closeFd(replyFd_);
    closeFd(jobFd_);
}

void UnitWorkerProcess::onReplyReadable()
{
    char buffer[4096];
    // Reads until the pipe is empty or ended. After a malformed answer the loop goes on, so the
    // end of the pipe is still noticed.
    for (;;) {
        const ssize_t n = ::read(replyFd_, buffer, sizeof buffer);
        if (n > 0) {
            quiet_.start();
            if (!reader_.feed(buffer, n) && processFd_ >= 0)
                ::kill(pid_, SIGKILL); // its unit has failed: no use letting it go on
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // Zero bytes or a real read error both end the answer.
        reader_.end();
        closeFd(replyFd_);
        return;
    }
}

void UnitWorkerProcess::onJobWritable()
{
    while (!pendingJob_.isEmpty() && jobFd_ >= 0) {
        const ssize_t n = ::send(jobFd_, pendingJob_.constData(), static_cast<size_t>(pendingJob_.size()),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            // send may take only part of the job; the unsent bytes move to the front.
            pendingJob_.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // A worker gone already shows as its answer missing.
        pendingJob_.clear();
    }
}

void UnitWorkerProcess::onProcessReadable()
{
    if (::waitpid(pid_, &status_, WNOHANG) != pid_)
        return;
    quiet_.start();
    // replyFd_ stays open here: the pipe may still hold the worker's last lines, and over() waits
    // for both.
    closeFd(processFd_);
    // Its input ends with it; a worker that is over needs no more telling.
    closeFd(jobFd_);
    pendingJob_.clear();
}

void UnitWorkerProcess::kill(const QString& why)
{
    // The first reason stands if kill() is called again before the worker is over.
    if (killedWhy_.isEmpty())
        killedWhy_ = why;
    if (processFd_ >= 0)
        ::kill(pid_, SIGKILL);
    // A process gone whose pipe another process still holds open: the answer is over too.
    if (processFd_ < 0 && replyFd_ >= 0) {
        reader_.end();
        closeFd(replyFd_);
    }
}

bool UnitWorkerProcess::made() const
{
    // A "done" line alone is not enough: a worker that says it and then exits with 1 has not made
    // its unit.
    return killedWhy_.isEmpty() && reader_.state() == UnitReplyReader::State::Done && WIFEXITED(status_)
        && WEXITSTATUS(status_) == 0;
}

QString UnitWorkerProcess::why() const
{
    // The batch's own reason for killing comes first, then the worker's text, and only then a text
    // built from the way the process ended.
    if (!killedWhy_.isEmpty())
        return killedWhy_;
    if (reader_.state() == UnitReplyReader::State::Failed)
        return reader_.why();
    QString ending;
    if (WIFSIGNALED(status_))
        ending = QStringLiteral("tiến trình con bị dừng bởi tín hiệu %1 (%2)")
                     .arg(WTERMSIG(status_))
                     .arg(QString::fromLocal8Bit(::strsignal(WTERMSIG(status_))));
    else
        ending = QStringLiteral("tiến trình con kết thúc với mã %1").arg(WEXITSTATUS(status_));
    switch (reader_.state()) {
    case UnitReplyReader::State::Malformed:
        return QStringLiteral("câu trả lời của tiến trình con không đúng dạng (%1); %2").arg(reader_.why(), ending);
    case UnitReplyReader::State::Done:
        // Reached when the worker reported success but then ended by a signal or with a code other
        // than 0.
        return QStringLiteral("%1 sau khi báo xong").arg(ending);
    default:
        return QStringLiteral("%1 mà không báo kết quả").arg(ending);
    }
}

void waitForWorkerProcesses(const std::vector<UnitWorkerProcess*>& processes, int timeoutMs)
{
    std::vector<pollfd> fds;
    for (const UnitWorkerProcess* p : processes) {
        if (p->replyFd() >= 0)
            fds.push_back({p->replyFd(), POLLIN, 0});
        if (p->processFd() >= 0)
            fds.push_back({p->processFd(), POLLIN, 0});
        if (p->jobFdToWrite() >= 0)
            fds.push_back({p->jobFdToWrite(), POLLOUT, 0});
    }
    // A wait cut short by a signal is no error: revents is still 0 throughout, so nothing is
    // handled this time.
    if (::poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR)
        throw Error(QStringLiteral("Lỗi khi chờ các tiến trình con: %1").arg(systemText(errno)));
    // revents can also hold a hang-up or an error that was not asked for; those go to the same
    // handlers, whose read or send finds out what happened.
    for (const pollfd& fd : fds) {
        if (!fd.revents)
            continue;
        // Compared with the descriptors as they are now, because an earlier handler may have
        // closed one: once a reaped worker's job socket is -1, its old entry matches nothing.
        for (UnitWorkerProcess* p : processes) {
            if (p->replyFd() == fd.fd && (fd.events & POLLIN))
                p->onReplyReadable();
            else if (p->processFd() == fd.fd)
                p->onProcessReadable();
            else if (p->jobFdToWrite() == fd.fd && (fd.events & POLLOUT))
                p->onJobWritable();
        }
    }
}

} // namespace qen
