/*
 * Walks the list once and sorts each row into kept, refused or to be deleted. The result holds row
 * positions, valid only while the list stays unchanged.
 */
#include "unit_to_keep.h"

#include "dataset.h"
#include "errors.h"

namespace qen {

std::vector<int> rowsDeletedToKeep(const TUnitDataSet& q, const UnitToKeep& unit)
{
    using F = TUnitDataSet::Field;
    std::vector<int> doomed;
    for (int row = 0; row < q.rowCount(); ++row) {
        const QVariant tt = q.value(row, F::TT);
        // An invalid TT converts to 0, so without isValid() it would pass for a kept TT of 0.
        const bool sameTT = tt.isValid() && tt.toLongLong() == unit.tt;
        if (sameTT && q.value(row, F::TEN_CQ1).toString() == unit.name1 &&
            q.value(row, F::TEN_CQ2).toString() == unit.name2)
            continue;
        // With 5/A/B kept, a row 5/C/D ends here, and the rows collected so far go with the
        // exception.
        if (sameTT)
            throw Error(QStringLiteral("Không thể giữ lại đơn vị TT = %1: danh sách còn đơn vị khác cùng TT "
                                       "(\"%2\"). Xóa đơn vị đó sẽ xóa luôn đơn vị được giữ. "
                                       "Chưa xóa đơn vị nào.")
                            .arg(unit.tt)
                            .arg(q.value(row, F::TEN_CQ1).toString()));
        doomed.push_back(row);
    }
    return doomed;
}

} // namespace qen
