/*
 * Removes rows from the unit list through its dataset: all but the current one, or the current one
 * alone. The first command scans the whole list for a conflict before it removes anything.
 */
#include "prune_commands.h"

#include "dataset.h"
#include "errors.h"

namespace qen {

namespace {

using F = TUnitDataSet::Field;

bool isKept(const TUnitDataSet& q, int row, qint64 tt, const QString& name1, const QString& name2)
{
    const QVariant t = q.value(row, F::TT);
    // An invalid TT would convert to 0, so without the validity test it could pass for a unit
    // numbered 0.
    return t.isValid() && t.toLongLong() == tt && q.value(row, F::TEN_CQ1).toString() == name1 &&
           q.value(row, F::TEN_CQ2).toString() == name2;
}

} // namespace

void keepSelectedUnitOnly(TUnitDataSet& q)
{
    if (!q.active())
        return;
    // Copied before the loops, because the current row changes as rows go.
    const qint64 tt = q.asInt64(F::TT);
    const QString name1 = q.asString(F::TEN_CQ1);
    const QString name2 = q.asString(F::TEN_CQ2);

    // The delete statement goes by TT alone.
    for (int row = 0; row < q.rowCount(); ++row) {
        const QVariant t = q.value(row, F::TT);
        if (row != q.currentRow() && t.isValid() && t.toLongLong() == tt && !isKept(q, row, tt, name1, name2))
            throw Error(QStringLiteral("Không thể giữ lại đơn vị TT = %1: danh sách còn đơn vị khác cùng TT "
                                       "(\"%2\"). Xóa đơn vị đó sẽ xóa luôn đơn vị được giữ. "
                                       "Chưa xóa đơn vị nào.")
                            .arg(tt)
                            .arg(q.value(row, F::TEN_CQ1).toString()));
    }

    q.first();
    while (!q.eof()) {
        // No next() follows remove(): the loop relies on the cursor then standing on the following
        // row.
        if (isKept(q, q.currentRow(), tt, name1, name2))
            q.next();
        else
            q.remove();
    }
    q.first();
}

void deleteSelectedUnit(TUnitDataSet& q)
{
    if (!q.active())
        return;
    q.remove();
}

} // namespace qen
