#include "spawned_program.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qen::test {

namespace {

struct Fd {
    int fd = -1;
    ~Fd() { reset(); }
    void reset()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

std::vector<std::string> environmentWith(const std::map<QString, QString>& changes)
{
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (!changes.count(QString::fromStdString(name)))
            out.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (!value.isEmpty())
            out.push_back(name.toStdString() + '=' + QFile::encodeName(value).toStdString());
    return out;
}

} // namespace

Spawned spawnProgram(const QString& program, const QStringList& arguments, const SpawnOptions& options)
{
    Spawned result;
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        result.errors = "pipe: " + QByteArray(std::strerror(errno));
        return result;
    }
    Fd inWrite{in[1]}, outRead{out[0]}, errRead{err[0]};
    Fd inRead{in[0]}, outWrite{out[1]}, errWrite{err[1]};

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, inRead.fd, STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, outWrite.fd, STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, options.mergeErrors ? outWrite.fd : errWrite.fd, STDERR_FILENO);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> args{path};
    for (const QString& a : arguments)
        args.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environmentWith(options.environment);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, path.constData(), &actions, &attributes, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    inRead.reset();
    outWrite.reset();
    errWrite.reset();
    if (rc != 0) {
        result.errors = "posix_spawn " + path + ": " + QByteArray(std::strerror(rc));
        result.output = result.errors;
        return result;
    }

    QByteArray input = options.input;
    if (input.isEmpty())
        inWrite.reset();
    else
        ::fcntl(inWrite.fd, F_SETFL, O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);
    while (outRead.fd >= 0 || errRead.fd >= 0) {
        std::vector<pollfd> fds;
        if (outRead.fd >= 0)
            fds.push_back({outRead.fd, POLLIN, 0});
        if (errRead.fd >= 0)
            fds.push_back({errRead.fd, POLLIN, 0});
        if (inWrite.fd >= 0)
            fds.push_back({inWrite.fd, POLLOUT, 0});
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        if (::poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        for (const pollfd& p : fds) {
            if (!p.revents)
                continue;
            if (p.fd == inWrite.fd) {
                const ssize_t n = ::write(inWrite.fd, input.constData(), static_cast<size_t>(input.size()));
                if (n > 0)
                    input.remove(0, n);
                if ((n < 0 && errno != EAGAIN && errno != EINTR) || input.isEmpty())
                    inWrite.reset();
                continue;
            }
            char buffer[65536];
            const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
            if (n > 0) {
                (p.fd == outRead.fd ? result.output : result.errors).append(buffer, n);
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                if (p.fd == outRead.fd)
                    outRead.reset();
                else
                    errRead.reset();
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

} // namespace qen::test
