#include "commands/batch_package/worker_compaction.h"

#include "commands/batch_package/compaction_job.h"
#include "commands/batch_package/unit_worker_process.h"
#include "commands/batch_package/unit_worker_program.h"
#include "common/log_sink.h"
#include "common/work_monitor.h"

#include <optional>

namespace qen {

namespace {

using Step = CompactionEngine::Step;

std::optional<Step> stepNamed(const QString& name)
{
    for (Step s : {Step::BackUp, Step::Restore, Step::Check})
        if (compactionStepName(s) == name)
            return s;
    return std::nullopt;
}

std::optional<Step> noted(const UnitWorkerProcess& worker, const char* key)
{
    const auto it = worker.notes().find(key);
    return it == worker.notes().end() ? std::nullopt : stepNamed(it->second);
}

} // namespace

QString compactionStepName(CompactionEngine::Step step)
{
    switch (step) {
    case Step::BackUp:
        return QStringLiteral("backup");
    case Step::Restore:
        return QStringLiteral("restore");
    case Step::Check:
        break;
    }
    return QStringLiteral("check");
}

WorkerCompaction::WorkerCompaction(QString connectionPassword, QString scriptPassword, int quietLimitSeconds)
    : connectionPassword_(std::move(connectionPassword)), scriptPassword_(std::move(scriptPassword)),
      quietLimitSeconds_(quietLimitSeconds)
{
}

QString stoppedWorkerText()
{
    return QStringLiteral("đã dừng theo yêu cầu");
}

CompactionEngine::Result WorkerCompaction::compact(const Files& files, LogSink& log, WorkMonitor* monitor)
{
    const CompactionJob job{files.working,      files.backup,        files.restored,
                            files.sourceFolder, files.resultFolder,  connectionPassword_,
                            scriptPassword_};
    UnitWorkerProcess worker(unitWorkerProgram(), encodeCompactionJob(job));
    worker.onLogLine([&log](const QString& line) { log.appendLine(line); });
    std::optional<Step> step;
    bool ended = false;
    bool stopped = false;
    while (!worker.over()) {
        waitForWorkerProcesses({&worker}, 200);
        if (monitor)
            monitor->pulse();
        // Killed even when stopped by a signal: SIGKILL ends it all the same.
        if (!ended && monitor && monitor->stopRequested()) {
            ended = stopped = true;
            worker.kill(stoppedWorkerText());
        } else if (!ended && worker.quietMs() > static_cast<qint64>(quietLimitSeconds_) * 1000) {
            ended = true;
            worker.kill(QStringLiteral("tiến trình con không báo gì trong %1 giây, đã dừng nó").arg(quietLimitSeconds_));
        }
        if (const std::optional<Step> now = noted(worker, "step"); now && now != step)
            stepStarts(*(step = now));
    }
    if (worker.made())
        return {true, Step::Check, {}};
    if (stopped)
        return {false, noted(worker, "step").value_or(Step::BackUp), worker.why(), true};
    // Where it failed: as the worker said, else the step it had begun.
    const std::optional<Step> failedAt = noted(worker, "failed-at");
    // The engine's words came as log lines; a why of the worker's own (a
    // file gone after the step) is more than the step's name.
    if (failedAt)
        return {false, *failedAt,
                *failedAt == Step::Check || worker.why() != compactionStepName(*failedAt) ? worker.why() : QString()};
    return {false, noted(worker, "step").value_or(Step::BackUp), worker.why()};
}

} // namespace qen
