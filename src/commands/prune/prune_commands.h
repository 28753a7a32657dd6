#pragma once

#include "common/command_outcome.h"

namespace qen {

class LogSink;
class TUnitDataSet;
class WorkMonitor;

// "3.1 Xóa tất trừ đơn vị đã chọn": deletes every row the list
// shows except those equal to the current row in TT, TEN_CQ1 and TEN_CQ2
// (exact, case-sensitive; unposted edits count), each deletion committed as
// it runs; the kept unit stays current. Does nothing while the dataset is
// closed or nothing is to be deleted.
// - Empty list, or a new row without TT: the conversion error
//   "Could not convert variant of type (Null) into type (Int64)", nothing changed.
// - A row it would delete sharing its TT with a row it keeps or with a row the
//   search text hides: Error before anything is changed, since the delete
//   statement goes by TT and would take that row too.
// - An engine error stops it on the row that failed; earlier deletions stay.
// - The log gets a start line, a progress line every few seconds and an end
//   line, which also says how many units the file keeps when the search text
//   hid some. When the monitor asks to stop, it stops after the current
//   deletion, logs how many were deleted and returns Stopped.
// The window runs it in the steps of PruneJob; this runs them in a row.
CommandOutcome keepSelectedUnitOnly(TUnitDataSet& units, LogSink& log, WorkMonitor& monitor);

// "3.2 Xóa": deletes the current row (a new row being typed is
// dropped instead). Does nothing while the dataset is closed; an empty list
// throws "qdmdv: Cannot perform this operation on an empty dataset". A line
// names the unit deleted.
CommandOutcome deleteSelectedUnit(TUnitDataSet& units, LogSink& log);

} // namespace qen
