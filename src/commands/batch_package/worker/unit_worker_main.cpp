// qen10lic-unit-worker: makes units' folders, one after another, for the
// batch that started it. Its jobs come on standard input, its answers go to
// standard output (see unit_job.h, unit_job_stream.h, unit_reply.h); it takes
// nothing from its command line. It ends with the batch: at once when the
// batch's process dies, as soon as its standard input ends during a job, and
// once it has failed a job or its input ends between two.
#include "common/engine_process.h"
#include "common/errors.h"
#include "bridge/ibescript_component.h"
#include "common/log_sink.h"
#include "scripts/package_scripts.h"
#include "vfs/script_library_provisioning.h"
#include "commands/batch_package/unit_job.h"
#include "commands/batch_package/unit_job_stream.h"
#include "common/job_text.h"
#include "commands/batch_package/unit_maker.h"
#include "commands/batch_package/unit_reply.h"
#include "commands/batch_package/unit_steps.h"
#include "commands/batch_package/compaction_job.h"
#include "commands/batch_package/worker_compaction.h"
#include "commands/create_package/in_process_compaction.h"
#include "common/work_monitor.h"

#include "platform/child_process.h"
#include "platform/hardware_threads.h"
#include "platform/library.h"

#include <QElapsedTimer>

#include <cstdlib>
#include <mutex>
#include <optional>

namespace {

enum ExitCode { kMade = 0, kFailed = 1, kBadJob = 2, kBatchGone = 3 };

// The answer's channel (platform::takeParentChannels).
class Reply {
public:
    explicit Reply(const qen::platform::UniqueHandle& channel) : channel_(channel) {}
    // From the engine's watch thread too: each line goes out whole.
    void write(const QByteArray& line)
    {
        const std::lock_guard guard(lock_);
        if (qen::platform::writeToParent(channel_, line.constData(), static_cast<std::size_t>(line.size()))) {
            qen::removeEngineLockFolder();
            std::_Exit(kBatchGone); // nobody reads the answer any more
        }
    }

private:
    const qen::platform::UniqueHandle& channel_;
    std::mutex lock_;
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

// The engine's lines, for the log of the program that asked for them.
class ReplyLog final : public qen::LogSink {
public:
    explicit ReplyLog(Reply& reply) : reply_(reply) {}
    void appendLine(const QString& line) override { reply_.write(qen::unit_reply::log(line)); }

private:
    Reply& reply_;
};

// The engine's part of "4. Tạo file": each step noted as it starts, so that
// a worker killed by the engine still tells which file holds the data.
int compact(const qen::CompactionJob& job, qen::PackageScripts& scripts, qen::WorkMonitor& monitor, Reply& reply)
{
    using qen::unit_reply::note;
    qen::requireCompactionJobPaths(job);
    qen::requireEngineLockRoom();
    ReplyLog log(reply);
    qen::InProcessCompaction engine(scripts, job.connectionPassword);
    engine.onStep([&reply](qen::CompactionEngine::Step step) { reply.write(note("step", qen::compactionStepName(step))); });
    const qen::CompactionEngine::Result result = engine.compact({job.working, job.backup, job.restored}, log, &monitor);
    if (result.done)
        return kMade;
    reply.write(note("failed-at", qen::compactionStepName(result.failedAt)));
    reply.write(qen::unit_reply::failed(result.why.isEmpty() ? qen::compactionStepName(result.failedAt) : result.why));
    return kFailed;
}

// A job comes at once from the batch, the first one as the worker starts and
// each next one as soon as the worker has answered the one before: one that
// has not come by then never will.
constexpr int kJobDeadlineMs = 60'000;

} // namespace

int main()
{
    qen::platform::restrictLibrarySearch();
    // Killed with the batch that started us; kept to the end of the process.
    // Never closed: the thread that reads the jobs reads the job's channel
    // until the process ends, and a close at exit would race it.
    static const qen::platform::ParentChannels& channels =
        *new qen::platform::ParentChannels(qen::platform::takeParentChannels());
    Reply reply(channels.answer);
    qen::prepareEngineProcess(); // standard input on /dev/null from here on
    reply.write(qen::unit_reply::hello());
    // The batch ends our input, or sends more of it, during a job only when
    // it is gone or wants us gone.
    static qen::UnitJobStream& jobs = *new qen::UnitJobStream(channels.job, kBatchGone);

    qen::UnitJob job;
    std::optional<qen::CompactionJob> compaction;
    try {
        // Each kind decodes its own; a unit's folders are checked where the
        // unit starts, before any file is touched.
        std::optional<qen::JobFields> fields = jobs.next(kJobDeadlineMs);
        if (!fields)
            throw qen::Error(qen::badJobText(QStringLiteral("thiếu dòng cuối")));
        if (fields->kind == qen::kCompactionJobKind)
            compaction = qen::decodeCompactionJob(std::move(*fields));
        else
            job = qen::decodeUnitJob(std::move(*fields));
    } catch (const qen::Error& e) {
        reply.write(qen::unit_reply::failed(e.text()));
        return kBadJob;
    }
    if (compaction) {
        // The engine's threads hand each page of a restore to one another: on
        // one processor that costs no wake-up of another (a 765 MB restore in
        // 0.6 s instead of 3 s on a 15-thread machine). "4. Tạo file" runs
        // one such worker; the batch's workers are left to the scheduler.
        qen::platform::keepToThisProcessor();
    }

    try {
        // The same engine bytes as the program's, carried the same way.
        try {
            qen::provisionScriptLibrary();
        } catch (const std::exception& e) {
            throw qen::Error(QStringLiteral("không nạp được thư viện script (%1)").arg(qen::textOf(e)));
        }
        AliveMonitor monitor(reply);
        qen::TIBEScriptComponent bridge(nullptr);
        NoLog log;
        qen::PackageScripts scripts(bridge, log, [&monitor] { monitor.pulse(); });
        if (compaction) {
            scripts.setPassword(compaction->scriptPassword);
            const int code = compact(*compaction, scripts, monitor, reply);
            jobs.idle();
            if (code == kMade)
                reply.write(qen::unit_reply::done());
            // Every attachment is closed and the files are the command's again:
            // the engine's own shutdown would only keep "4. Tạo file" waiting.
            qen::removeEngineLockFolder(); // no exit handlers run after _Exit
            std::_Exit(code);
        }
        // Units and copies one after another, in one process and one engine:
        // starting them anew would cost each unit more than making it.
        for (;;) {
            scripts.setPassword(job.scriptPassword);
            if (job.group.empty())
                qen::makeUnit(job, scripts, monitor);
            else
                qen::makeGroupCopy(job, scripts, monitor, [&reply](const QByteArray& key, const QString& value) {
                    reply.write(qen::unit_reply::note(key, value));
                });
            jobs.idle();
            reply.write(qen::unit_reply::done());
            try {
                std::optional<qen::JobFields> fields = jobs.next(kJobDeadlineMs);
                if (!fields)
                    return kMade; // no more jobs
                job = qen::decodeUnitJob(std::move(*fields));
            } catch (const qen::Error& e) {
                reply.write(qen::unit_reply::failed(e.text()));
                return kBadJob;
            }
        }
    } catch (const std::exception& e) {
        jobs.idle();
        reply.write(qen::unit_reply::failed(qen::textOf(e)));
        if (compaction) {
            // As after a made compaction: the engine's shutdown may race its own threads.
            qen::removeEngineLockFolder();
            std::_Exit(kFailed);
        }
        return kFailed;
    }
}
