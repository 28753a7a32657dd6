#pragma once

namespace qen {

class LogSink;
class TUnitDataSet;
class WorkMonitor;

// "3.1 Xóa tất trừ đơn vị đã chọn" (Button1Click): deletes every row the list
// shows except those equal to the current row in TT, TEN_CQ1 and TEN_CQ2
// (exact, case-sensitive; unposted edits count), each deletion committed as
// it runs; ends on the first row. Does nothing while the dataset is closed.
// - Empty list, or a new row without TT: the conversion error
//   "Could not convert variant of type (Null) into type (Int64)", nothing changed.
// - A row it would delete sharing its TT with a row it keeps or with a row the
//   search text hides: Error before anything is changed, since the delete
//   statement goes by TT and would take that row too.
// - An engine error stops it on the row that failed; earlier deletions stay.
// - The log gets a start line, a progress line every few seconds and an end
//   line. monitor.pulse() runs after each deletion; when the monitor asks to
//   stop, it stops after the current one, logs how many were deleted and
//   ends on the kept row.
void keepSelectedUnitOnly(TUnitDataSet& qdmdv, LogSink& log, WorkMonitor& monitor);

// "3.2 Xóa" (Button2Click): deletes the current row (a new row being typed is
// dropped instead). Does nothing while the dataset is closed; an empty list
// throws "qdmdv: Cannot perform this operation on an empty dataset".
void deleteSelectedUnit(TUnitDataSet& qdmdv);

} // namespace qen
