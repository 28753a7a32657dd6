#include "data/shared_tt.h"

#include "common/errors.h"
#include "data/unit_row_list.h"

#include <unordered_set>

namespace qen {

std::vector<const UnitRow*> rowsSharingTt(const UnitRowList& list, const std::vector<const UnitRow*>& meant)
{
    std::unordered_set<qint64> tts;
    const std::unordered_set<const UnitRow*> given(meant.begin(), meant.end());
    for (const UnitRow* row : meant) {
        if (row->values[UnitFields::TT].isValid())
            tts.insert(row->values[UnitFields::TT].toLongLong());
    }
    std::vector<const UnitRow*> reached;
    for (size_t p = 0; p < list.storedCount(); ++p) {
        const UnitRow& row = list.stored(p);
        const QVariant& tt = row.values[UnitFields::TT];
        if (tt.isValid() && tts.count(tt.toLongLong()) && !given.count(&row))
            reached.push_back(&row);
    }
    return reached;
}

} // namespace qen

namespace qen {

void refuseUpdateOfSharedTt(const UnitRowList& list, const UnitRow& stored)
{
    if (const size_t twins = rowsSharingTt(list, {&stored}).size())
        throw Error(QStringLiteral("Không lưu được thay đổi: còn %1 dòng khác cùng TT = %2 với dòng này, lệnh sửa "
                                   "theo TT sẽ sửa cả các dòng đó. Chưa có gì thay đổi; nhấn Esc để bỏ sửa.")
                        .arg(twins)
                        .arg(stored.values[UnitFields::TT].toLongLong()));
}

void refuseDeleteOfSharedTt(const UnitRowList& list, const UnitRow& stored)
{
    if (const size_t twins = rowsSharingTt(list, {&stored}).size())
        throw Error(QStringLiteral("Không xóa được đơn vị TT = %1: còn %2 dòng khác cùng TT, lệnh xóa theo TT sẽ xóa "
                                   "cả các dòng đó. Chưa xóa đơn vị nào.")
                        .arg(stored.values[UnitFields::TT].toLongLong())
                        .arg(twins));
}

} // namespace qen
