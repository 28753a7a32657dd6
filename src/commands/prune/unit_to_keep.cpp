#include "commands/prune/unit_to_keep.h"

#include "data/dataset.h"
#include "common/errors.h"

namespace qen {

std::vector<int> rowsDeletedToKeep(const TUnitDataSet& units, const UnitToKeep& unit)
{
    using F = TUnitDataSet::Field;
    std::vector<int> doomed;
    for (int row = 0; row < units.rowCount(); ++row) {
        const QVariant tt = units.value(row, F::TT);
        const bool sameTT = tt.isValid() && tt.toLongLong() == unit.tt;
        if (sameTT && units.value(row, F::TEN_CQ1).toString() == unit.name1 &&
            units.value(row, F::TEN_CQ2).toString() == unit.name2)
            continue;
        if (sameTT)
            throw Error(QStringLiteral("Không thể giữ lại đơn vị TT = %1: danh sách còn đơn vị khác cùng TT "
                                       "(\"%2\"). Xóa đơn vị đó sẽ xóa luôn đơn vị được giữ. "
                                       "Chưa xóa đơn vị nào.")
                            .arg(unit.tt)
                            .arg(units.value(row, F::TEN_CQ1).toString()));
        doomed.push_back(row);
    }
    return doomed;
}

} // namespace qen
