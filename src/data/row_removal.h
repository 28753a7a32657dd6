#pragma once

#include "unit_row.h"

#include <cstddef>
#include <vector>

namespace qen {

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

    std::vector<Group> groups; // one statement each, in list order
    Landing landing = Landing::First;
    int currentBefore = -1;
    size_t groupsDone = 0; // statements run and committed
    bool failed = false;   // the statement of groups[groupsDone] failed

    bool empty() const { return groups.empty(); }
    int rowCount() const
    {
        size_t n = 0;
        for (const Group& g : groups)
            n += g.rows.size();
        return static_cast<int>(n);
    }
    int rowsDone() const
    {
        size_t n = 0;
        for (size_t i = 0; i < groupsDone && i < groups.size(); ++i)
            n += groups[i].rows.size();
        return static_cast<int>(n);
    }
};

} // namespace qen
