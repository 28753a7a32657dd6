#pragma once

#include "data/unit_row.h"

namespace qen {

class UnitRowList;
class UnitStore;

// The row being changed, kept apart from the stored rows until it is posted:
//
//   Browse --beginEdit(stored)--> Edit   --end()--> Browse
//   Browse --beginInsert(at)----> Insert --end()--> Browse
//
// In Edit it starts as a copy of the stored row; in Insert as an empty row
// shown at position `at`. `modified` tells whether a value was changed since.
// Any other move is a fault of the caller (asserted).
class EditBuffer {
public:
    enum class Mode { Browse, Edit, Insert };

    Mode mode() const { return mode_; }
    bool modified() const { return modified_; }
    // Edit and Insert: the values as typed so far.
    const UnitRow& values() const;
    // Edit: the stored row being changed.
    const UnitRow& stored() const;
    // Insert: the shown position of the new row.
    int insertAt() const;

    void beginEdit(const UnitRow& stored);
    void beginInsert(int at);
    // Edit and Insert: false, and nothing marked, when the field held it already.
    bool set(int field, const QVariant& value);
    // Back to Browse, the values dropped.
    void end();
    // The list as it shows while a row is changed: the shown rows of `list`
    // with the new row at its place, or the edited row (at `current`) as typed.
    int shownCount(const UnitRowList& list) const;
    // Null when `row` is out of range.
    const UnitRow* shownRow(const UnitRowList& list, int row, int current) const;

    // Edit and Insert: sends the row to the store, then to the list (Edit:
    // the stored row, shown at `current`; Insert: a new row where it shows),
    // and goes back to Browse. A null TT throws "Field 'TT' must have a
    // value"; an update is refused when the TT is shared (see shared_tt.h);
    // on any failure the buffer, the list and the store stay as they were.
    void post(UnitStore& store, UnitRowList& list, size_t current);

private:
    void checkInvariants() const;

    Mode mode_ = Mode::Browse;
    UnitRow values_;
    const UnitRow* stored_ = nullptr;
    int insertAt_ = -1;
    bool modified_ = false;
};

} // namespace qen
