// The unit dataset's deletions: each made of a plan (data/row_removal.h),
// its statements run, and the list finished by the rows that went.

#include "data/dataset.h"

#include "data/shared_tt.h"

namespace qen {

void TUnitDataSet::remove()
{
    RowRemoval plan = planRemovalOfCurrent();
    if (!plan.empty())
        runAndFinish(plan, {});
}

void TUnitDataSet::runAndFinish(RowRemoval& plan, const std::function<bool(int)>& goOn)
{
    try {
        runRemoval(plan, goOn);
    } catch (...) {
        finishRemoval(plan);
        throw;
    }
    finishRemoval(plan);
}

RowRemoval TUnitDataSet::planRemovalOfCurrent()
{
    requireActive();
    if (state() == State::Insert) {
        cancel();
        return {};
    }
    requireRows();
    if (state() == State::Edit)
        cancel();

    refuseDeleteOfSharedTt(rows_, rows_.shown(static_cast<size_t>(cursor_.row())));
    return planRemoval({cursor_.row()}, RowRemoval::Landing::Current);
}

int TUnitDataSet::removeRows(const std::vector<int>& rows, const std::function<bool(int)>& goOn)
{
    RowRemoval plan = planRemoval(rows, RowRemoval::Landing::First);
    runAndFinish(plan, goOn);
    return plan.rowsDone();
}

int TUnitDataSet::removeRowsAtOnce(const std::vector<int>& rows)
{
    RowRemoval plan = planRemoval(rows, RowRemoval::Landing::First);
    plan.runAtOnce(*store_); // nothing changed when it throws, in the file or in the list
    finishRemoval(plan);
    return plan.rowsDone();
}

RowRemoval TUnitDataSet::planRemoval(const std::vector<int>& rows, RowRemoval::Landing landing) const
{
    requireActive();
    if (state() != State::Browse)
        fail(QStringLiteral("Cannot delete rows while a row is being edited"));
    for (int r : rows) {
        if (r < 0 || static_cast<size_t>(r) >= rows_.shownCount())
            fail(QStringLiteral("Row index out of range"));
    }
    return RowRemoval::plan(rows_, rows, landing, cursor_.row());
}

void TUnitDataSet::runRemoval(RowRemoval& plan, const std::function<bool(int)>& goOn)
{
    plan.run(*store_, goOn);
}

void TUnitDataSet::finishRemoval(const RowRemoval& plan)
{
    if (plan.groupsDone > 0 && plan.leavesOneRowInPlace())
        finishOneRow(plan);
    else if (plan.groupsDone > 0)
        finishInOneReset(plan);
    else if (plan.failed) // nothing left the list: the row that failed becomes current
        moveTo(static_cast<int>(plan.groups.front().rows.front()), false, false);
}

// One row gone, as "3.2" or Ctrl+Delete do it: the view keeps its place.
void TUnitDataSet::finishOneRow(const RowRemoval& plan)
{
    const int row = static_cast<int>(plan.groups.front().rows.front());
    emit aboutToRemoveRow(row);
    disposal_.discard(rows_.eraseShown(plan.goneRows(rows_.shownCount())));
    emit rowRemoved(row);
    const RowRemoval::Place place = plan.placeAfterOne(rowCount());
    moveTo(place.row, place.eof, place.eof && isEmpty(), Announce::Always);
}

// Many rows gone: a grid handles one signal per row in time linear in its
// rows, so they leave in one reset; they are freed on the disposal's thread.
void TUnitDataSet::finishInOneReset(const RowRemoval& plan)
{
    const std::vector<char> gone = plan.goneRows(rows_.shownCount());
    const RowRemoval::Place place = plan.placeAfter(rows_, gone);
    replaceRows([&] {
        disposal_.discard(rows_.eraseShown(gone));
        cursor_.moveTo(place.row, rowCount(), place.eof, place.row <= 0);
    });
}

} // namespace qen
