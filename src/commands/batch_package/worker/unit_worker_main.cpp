// qen10lic-unit-worker: makes one unit's folder for the batch that started it.
// Its job comes on standard input, its answer goes to standard output (see
// unit_job.h, unit_reply.h); it takes nothing from its command line. It ends
// with the batch: at once when the batch's process dies, and as soon as its
// standard input ends.
#include "engine_process.h"
#include "errors.h"
#include "ibescript_component.h"
#include "log_sink.h"
#include "package_scripts.h"
#include "script_library_provisioning.h"
#include "unit_job.h"
#include "unit_maker.h"
#include "unit_reply.h"
#include "unit_steps.h"
#include "work_monitor.h"

#include <QElapsedTimer>

#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

enum ExitCode { kMade = 0, kFailed = 1, kBadJob = 2, kBatchGone = 3 };

// The answer's channel. Standard output itself goes to standard error, so
// that nothing a library prints can pass for a line of the answer.
class Reply {
public:
    Reply() : fd_(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3)) { ::dup2(STDERR_FILENO, STDOUT_FILENO); }
    void write(const QByteArray& line)
    {
        for (qsizetype at = 0; at < line.size();) {
            const ssize_t n = ::write(fd_, line.constData() + at, static_cast<size_t>(line.size() - at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ::_exit(kBatchGone); // nobody reads the answer any more
            at += n;
        }
    }

private:
    int fd_;
};

// Tells the batch now and then that the work goes on; a worker that says
// nothing for long is taken for hung.
class AliveMonitor final : public qen::WorkMonitor {
public:
    explicit AliveMonitor(Reply& reply) : reply_(reply) { since_.start(); }
    void pulse() override
    {
        if (since_.elapsed() < 1000)
            return;
        reply_.write(qen::unit_reply::alive());
        since_.start();
    }
    bool stopRequested() const override { return false; }

private:
    Reply& reply_;
    QElapsedTimer since_;
};

class NoLog final : public qen::LogSink {
public:
    void appendLine(const QString&) override {}
};

// The job, read up to its last line; what follows on the descriptor is only its end.
QByteArray readJob(int fd)
{
    QByteArray text;
    char buffer[4096];
    while (!qen::holdsWholeUnitJob(text)) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, n);
    }
    return text;
}

// The batch closes our input only when it is gone or wants us gone.
void endWithTheBatch(int fd)
{
    std::thread([fd] {
        char c;
        for (;;) {
            const ssize_t n = ::read(fd, &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            ::_exit(kBatchGone);
        }
    }).detach();
}

} // namespace

int main()
{
    // Killed with the thread of the batch that started us.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::signal(SIGPIPE, SIG_DFL);
    const int jobFd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    Reply reply;
    qen::prepareEngineProcess(); // standard input on /dev/null from here on
    reply.write(qen::unit_reply::hello());

    qen::UnitJob job;
    try {
        job = qen::decodeUnitJob(readJob(jobFd));
    } catch (const qen::Error& e) {
        reply.write(qen::unit_reply::failed(e.text()));
        return kBadJob;
    }
    endWithTheBatch(jobFd);

    try {
        // The same engine bytes as the program's, carried the same way.
        try {
            qen::provisionScriptLibrary();
        } catch (const std::exception& e) {
            throw qen::Error(QStringLiteral("không nạp được thư viện script (%1)").arg(qen::textOf(e)));
        }
        AliveMonitor monitor(reply);
        qen::TIBEScriptComponent IBEScriptCom(nullptr);
        NoLog log;
        qen::PackageScripts scripts(IBEScriptCom, log, [&monitor] { monitor.pulse(); });
        scripts.setPassword(job.scriptPassword);
        if (job.group.empty())
            qen::makeUnit(job, scripts, monitor);
        else
            qen::makeGroupCopy(job, scripts, monitor, [&reply](const QByteArray& key, const QString& value) {
                reply.write(qen::unit_reply::note(key, value));
            });
    } catch (const std::exception& e) {
        reply.write(qen::unit_reply::failed(qen::textOf(e)));
        return kFailed;
    }
    reply.write(qen::unit_reply::done());
    return kMade;
}
