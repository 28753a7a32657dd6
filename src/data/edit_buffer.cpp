/*
 * Keeps one row's pending values beside the list: beginEdit or beginInsert fills the buffer, set
 * changes it, and post sends it to the store, then the list, before end clears it. Mode, stored
 * pointer and insert position change together, which checkInvariants asserts.
 */
#include "data/edit_buffer.h"

#include "common/errors.h"
#include "data/shared_tt.h"
#include "data/unit_row_list.h"
#include "data/unit_store.h"

#include <cassert>

namespace qen {

void EditBuffer::checkInvariants() const
{
    assert((mode_ == Mode::Edit) == (stored_ != nullptr));
    assert((mode_ == Mode::Insert) == (insertAt_ >= 0));
    assert(mode_ != Mode::Browse || !modified_);
}

const UnitRow& EditBuffer::values() const
{
    assert(mode_ != Mode::Browse);
    return values_;
}

const UnitRow& EditBuffer::stored() const
{
    assert(mode_ == Mode::Edit);
    return *stored_;
}

int EditBuffer::insertAt() const
{
    assert(mode_ == Mode::Insert);
    return insertAt_;
}

void EditBuffer::beginEdit(const UnitRow& stored)
{
    assert(mode_ == Mode::Browse);
    mode_ = Mode::Edit;
    values_ = stored;
    // Points at the caller's row without owning it, so that row must stay alive and in place until
    // end().
    stored_ = &stored;
    modified_ = false;
    checkInvariants();
}

void EditBuffer::beginInsert(int at)
{
    assert(mode_ == Mode::Browse && at >= 0);
    mode_ = Mode::Insert;
    values_ = UnitRow();
    insertAt_ = at;
    modified_ = false;
    checkInvariants();
}

bool EditBuffer::set(int field, const QVariant& value)
{
    assert(mode_ != Mode::Browse && field >= 0 && field < UnitFields::kFieldCount);
    QVariant& slot = values_.values[field];
    // Null and an empty name count as different, so replacing one by the other marks the row
    // modified.
    if (slot == value && slot.isValid() == value.isValid())
        return false;
    slot = value;
    modified_ = true;
    checkInvariants();
    return true;
}

void EditBuffer::end()
{
    mode_ = Mode::Browse;
    values_ = UnitRow();
    stored_ = nullptr;
    insertAt_ = -1;
    modified_ = false;
    checkInvariants();
}

int EditBuffer::shownCount(const UnitRowList& list) const
{
    return static_cast<int>(list.shownCount()) + (mode_ == Mode::Insert ? 1 : 0);
}

const UnitRow* EditBuffer::shownRow(const UnitRowList& list, int row, int current) const
{
    if (row < 0 || row >= shownCount(list))
        return nullptr;
    if (mode_ == Mode::Insert) {
        if (row == insertAt_)
            return &values_;
        // With the new row at position 2, row 3 shows the list's row 2, while rows 0 and 1 keep
        // their numbers.
        if (row > insertAt_)
            --row;
    } else if (mode_ == Mode::Edit && row == current) {
        return &values_;
    }
    return &list.shown(static_cast<size_t>(row));
}

void EditBuffer::post(UnitStore& store, UnitRowList& list, size_t current)
{
    assert(mode_ != Mode::Browse);
    if (!values_.values[UnitFields::TT].isValid())
        throw Error(QStringLiteral("Field 'TT' must have a value"));
    if (mode_ == Mode::Edit) {
        assert(stored_ == &list.shown(current));
        refuseUpdateOfSharedTt(list, *stored_);
        // Runs before the list changes: *stored_ must still give the values as read, and a throw
        // here leaves list and buffer untouched.
        store.update(values_, *stored_);
        list.replaceShown(current, values_);
    } else {
        store.insert(values_);
        list.insertShown(static_cast<size_t>(insertAt_), values_);
    }
    end();
}

} // namespace qen
