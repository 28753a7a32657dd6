#pragma once

#include "commands/batch_package/unit_worker_process.h"
#include "commands/create_package/compaction_engine.h"

namespace qen {

// The engine's part of "4. Tạo file" in a worker process of its own (the
// batch's worker program, a job of its own): a crash or an abort of the
// engine there, which nothing in the engine's own process could survive, is
// that step's failure here, with the window alive. The worker's log lines come
// through as they are written, and the command waits with the monitor told
// that the work goes on.
//
// The worker is ended, as a failure of the step it had begun, when the
// monitor asks for a stop (Esc) or when it has said nothing for
// `quietLimitSeconds` (the batch's limit): a hung engine never holds the
// window for good.
class WorkerCompaction final : public CompactionEngine {
public:
    WorkerCompaction(QString connectionPassword, QString scriptPassword,
                     int quietLimitSeconds = kWorkerQuietLimitSeconds);
    // Throws qen::Error when the worker cannot be found or started.
    Result compact(const Files& files, LogSink& log, WorkMonitor* monitor) override;

private:
    QString connectionPassword_;
    QString scriptPassword_;
    int quietLimitSeconds_;
};

// What ends a worker that was stopped, in the log's closing line.
QString stoppedWorkerText();

// The steps as the worker names them in its notes ("step", "failed-at").
QString compactionStepName(CompactionEngine::Step step);

} // namespace qen
