#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace qen {

class TUnitDataSet;

// The unit "3.1" keeps: every shown row equal to it in TT, TEN_CQ1 and
// TEN_CQ2 (exact, case-sensitive) stays.
struct UnitToKeep {
    std::int64_t tt = 0;
    QString name1;
    QString name2;
};

// The shown rows "3.1" deletes to keep `unit`, in list order. A row it would
// delete that shares the kept TT is refused with Error before anything is
// chosen: the delete statement goes by TT and would take the kept unit too.
// "3.1" and the packages for many units both choose their rows here.
std::vector<int> rowsDeletedToKeep(const TUnitDataSet& units, const UnitToKeep& unit);

} // namespace qen
