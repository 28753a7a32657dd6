#pragma once

#include "data/unit_row.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace qen {

class UnitRowList;
class UnitStore;

// A deletion of shown rows in three steps: planned and checked on the list's
// thread, its statements run on any one thread while the list stays as it
// was, then finished on the list's thread (see TUnitDataSet::planRemoval).
// Row numbers are the shown rows' as they stood when it was planned.
struct RowRemoval {
    // Where the current row goes once the rows are gone.
    enum class Landing {
        First,   // the first row
        Current, // the row that was current, else the next one left, else the last one
    };
    struct Group {
        const UnitRow* first = nullptr; // the statement finds its rows by this row's TT
        std::vector<size_t> rows;       // every shown row it reaches
    };
    // The current row once the rows are gone, among the rows left.
    struct Place {
        int row = -1;
        bool eof = true;
    };

    std::vector<Group> groups; // one statement each, in list order
    Landing landing = Landing::First;
    int currentBefore = -1;
    size_t groupsDone = 0; // statements run and committed
    bool failed = false;   // the statement of groups[groupsDone] failed

    // One statement per TT among the shown rows `rows` (valid positions, any
    // order), in list order. Throws the user's text, before anything changes,
    // when a row has no TT or a TT also belongs to a row not given (hidden
    // by the search text or not chosen): each statement must reach exactly
    // its rows.
    static RowRemoval plan(const UnitRowList& list, const std::vector<int>& rows, Landing landing, int currentBefore);

    // Runs the statements not run yet, each committed as it runs.
    // `goOn(deletedSoFar)` is asked first (with 0) and after
    // each statement but the last; false stops. An engine error marks the
    // plan failed and is rethrown.
    void run(UnitStore& store, const std::function<bool(int deleted)>& goOn);
    // Every statement with one commit at the end; on a failure every one is
    // undone, nothing counts as done, and the error is rethrown.
    void runAtOnce(UnitStore& store);

    bool empty() const { return groups.empty(); }
    int rowCount() const;
    int rowsDone() const;
    // The statement that failed; null when none did.
    const UnitRow* failedRow() const { return failed ? groups[groupsDone].first : nullptr; }
    // One flag per shown row of `shownCount`: deleted by a statement done.
    std::vector<char> goneRows(size_t shownCount) const;
    // Only the first row gone, where it was current or near it: the list
    // loses one row and keeps its place.
    bool leavesOneRowInPlace() const;
    // leavesOneRowInPlace(): where the current row goes among the `count` left.
    Place placeAfterOne(int count) const;
    // Where the current row goes among the rows of `list` that `gone` keeps.
    Place placeAfter(const UnitRowList& list, const std::vector<char>& gone) const;
};

} // namespace qen
