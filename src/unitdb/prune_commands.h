#pragma once

namespace qen {

class TUnitDataSet;

// "3.1 Xóa tất trừ đơn vị đã chọn" (Button1Click): deletes every row the list
// shows except those equal to the current row in TT, TEN_CQ1 and TEN_CQ2
// (exact, case-sensitive; unposted edits count), each deletion committed as
// it runs; ends on the first row. Does nothing while the dataset is closed.
// - Empty list, or a new row without TT: the conversion error
//   "Could not convert variant of type (Null) into type (Int64)", nothing changed.
// - Another shown row with the kept TT but other names: Error before anything
//   is changed, since deleting it by TT would delete the kept unit too.
// - An engine error stops it on the row that failed; earlier deletions stay.
void keepSelectedUnitOnly(TUnitDataSet& qdmdv);

// "3.2 Xóa" (Button2Click): deletes the current row (a new row being typed is
// dropped instead). Does nothing while the dataset is closed; an empty list
// throws "qdmdv: Cannot perform this operation on an empty dataset".
void deleteSelectedUnit(TUnitDataSet& qdmdv);

} // namespace qen
