/*
 * Runs a planned PruneJob from start to end on the calling thread.
 */
#include "prune_commands.h"

#include "dataset.h"
#include "prune_job.h"
#include "work_monitor.h"

namespace qen {

namespace {

CommandOutcome runHere(PruneJob job, LogSink& log, WorkMonitor& monitor)
{
    CommandOutcome outcome;
    try {
        outcome = job.run(log, monitor);
    } catch (...) {
        // Deletions made before the error stay, so the job is finished before the error goes on.
        job.finish();
        throw;
    }
    job.finish();
    return outcome;
}

} // namespace

CommandOutcome keepSelectedUnitOnly(TUnitDataSet& q, LogSink& log, WorkMonitor& monitor)
{
    return runHere(PruneJob::keepSelectedUnit(q), log, monitor);
}

CommandOutcome deleteSelectedUnit(TUnitDataSet& q, LogSink& log)
{
    // run() does not consult the monitor for a single deletion.
    NoWorkMonitor none;
    return runHere(PruneJob::deleteSelectedUnit(q), log, none);
}

} // namespace qen
