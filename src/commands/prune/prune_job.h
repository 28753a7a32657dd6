#pragma once

#include "common/command_outcome.h"
#include "data/row_removal.h"

#include <QString>

#include <cstdint>

namespace qen {

class LogSink;
class TUnitDataSet;
class WorkMonitor;

// "3.1" or "3.2" in the steps a worker thread needs: made on the list's
// thread (checks, a pending edit posted; for "3.2" the row chosen), run on
// any one thread while the list stays as it is (for "3.1" the rows chosen
// and checked there, over the whole list, then the statements and the log
// lines), finished on the list's thread (the deleted rows leave the list).
// See prune_commands.h for what each command does.
class PruneJob {
public:
    // "3.1": every shown unit but the current one. Empty when the list is
    // closed or shows no other row.
    static PruneJob keepSelectedUnit(TUnitDataSet& units);
    // "3.2": the current unit. Empty when the list is closed or a new row
    // being typed was only dropped.
    static PruneJob deleteSelectedUnit(TUnitDataSet& units);

    bool empty() const { return removal_.empty() && !planLater_; }

    // Made, or Stopped when the monitor asked ("3.1" only); an engine error
    // is rethrown after its log line, and finish() still belongs after it.
    CommandOutcome run(LogSink& log, WorkMonitor& monitor);
    void finish();

private:
    enum class Kind { KeepOne, DeleteOne };
    PruneJob(Kind kind, TUnitDataSet* units) : kind_(kind), units_(units) {}
    CommandOutcome runKeepOne(LogSink& log, WorkMonitor& monitor);
    void plan();

    Kind kind_;
    TUnitDataSet* units_;
    RowRemoval removal_;
    bool planLater_ = false; // "3.1" of more than one row: planned in run()
    std::int64_t tt_ = 0; // the kept or the deleted unit's
    QString name1_, name2_; // the kept unit's names, for choosing the rows
    QString name_;        // the deleted unit's TEN_CQ1
    int leftInFile_ = 0;  // rows the file keeps once every chosen one is gone
    int hidden_ = 0;      // rows the search text hides
};

} // namespace qen
