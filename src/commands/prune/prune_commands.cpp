#include "commands/prune/prune_commands.h"

#include "data/dataset.h"
#include "commands/prune/prune_job.h"
#include "common/work_monitor.h"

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

CommandOutcome keepSelectedUnitOnly(TUnitDataSet& units, LogSink& log, WorkMonitor& monitor)
{
    return runHere(PruneJob::keepSelectedUnit(units), log, monitor);
}

CommandOutcome deleteSelectedUnit(TUnitDataSet& units, LogSink& log)
{
    NoWorkMonitor none;
    return runHere(PruneJob::deleteSelectedUnit(units), log, none);
}

} // namespace qen
