#include "data/row_removal.h"

#include "common/errors.h"
#include "data/shared_tt.h"
#include "data/unit_row_list.h"
#include "data/unit_store.h"

#include <algorithm>
#include <unordered_map>

namespace qen {

namespace {

[[noreturn]] void refuseRowWithoutTt(size_t shownAt)
{
    throw Error(QStringLiteral("Không xóa được dòng thứ %1: dòng không có TT nên lệnh xóa theo TT không tìm "
                               "được nó. Chưa xóa đơn vị nào.")
                    .arg(shownAt + 1));
}

[[noreturn]] void refuseTwin(const UnitRowList& list, const UnitRow& twin)
{
    const QString where = list.shownIndexOf(twin) >= 0 ? QStringLiteral("không nằm trong số cần xóa")
                                                       : QStringLiteral("đang bị ẩn bởi chuỗi tìm kiếm");
    throw Error(QStringLiteral("Không xóa được: đơn vị TT = %1 (\"%2\") %3 nhưng có cùng TT với một đơn vị cần "
                               "xóa, lệnh xóa theo TT sẽ xóa cả nó. Chưa xóa đơn vị nào.")
                    .arg(twin.values[UnitFields::TT].toLongLong())
                    .arg(twin.values[UnitFields::TEN_CQ1].toString(), where));
}

} // namespace

RowRemoval RowRemoval::plan(const UnitRowList& list, const std::vector<int>& rows, Landing landing,
                            int currentBefore)
{
    const size_t shown = list.shownCount();
    std::vector<char> chosen(shown, 0);
    for (int r : rows)
        chosen[static_cast<size_t>(r)] = 1;

    RowRemoval plan;
    plan.landing = landing;
    plan.currentBefore = currentBefore;
    std::unordered_map<qint64, size_t> groupOf;
    std::vector<const UnitRow*> meant;
    meant.reserve(rows.size());
    for (size_t r = 0; r < shown; ++r) {
        if (!chosen[r])
            continue;
        const UnitRow& row = list.shown(r);
        const QVariant& tt = row.values[UnitFields::TT];
        if (!tt.isValid())
            refuseRowWithoutTt(r);
        auto [it, added] = groupOf.try_emplace(tt.toLongLong(), plan.groups.size());
        if (added)
            plan.groups.push_back({&row, {}});
        plan.groups[it->second].rows.push_back(r);
        meant.push_back(&row);
    }
    const std::vector<const UnitRow*> reached = rowsSharingTt(list, meant);
    if (!reached.empty())
        refuseTwin(list, *reached.front());
    return plan;
}

void RowRemoval::run(UnitStore& store, const std::function<bool(int)>& goOn)
{
    if (empty() || (goOn && !goOn(0)))
        return;
    // Counted as it goes: summing the groups done at each step would cost each
    // row what the list holds.
    int done = rowsDone();
    for (; groupsDone < groups.size(); ++groupsDone) {
        const Group& g = groups[groupsDone];
        try {
            store.remove(*g.first, g.rows.size());
        } catch (...) {
            failed = true;
            throw;
        }
        done += static_cast<int>(g.rows.size());
        const bool last = groupsDone + 1 == groups.size();
        if (goOn && !last && !goOn(done)) {
            ++groupsDone;
            break;
        }
    }
}

void RowRemoval::runAtOnce(UnitStore& store)
{
    if (empty())
        return;
    store.holdCommits();
    try {
        for (const Group& g : groups)
            store.remove(*g.first, g.rows.size());
        store.commitHeld();
    } catch (...) {
        store.rollbackHeld();
        throw;
    }
    groupsDone = groups.size();
}

int RowRemoval::rowCount() const
{
    size_t n = 0;
    for (const Group& g : groups)
        n += g.rows.size();
    return static_cast<int>(n);
}

int RowRemoval::rowsDone() const
{
    size_t n = 0;
    for (size_t i = 0; i < groupsDone && i < groups.size(); ++i)
        n += groups[i].rows.size();
    return static_cast<int>(n);
}

std::vector<char> RowRemoval::goneRows(size_t shownCount) const
{
    std::vector<char> gone(shownCount, 0);
    for (size_t i = 0; i < groupsDone && i < groups.size(); ++i)
        for (size_t r : groups[i].rows)
            gone[r] = 1;
    return gone;
}

bool RowRemoval::leavesOneRowInPlace() const
{
    return !failed && landing == Landing::Current && rowsDone() == 1;
}

RowRemoval::Place RowRemoval::placeAfterOne(int count) const
{
    const int gone = static_cast<int>(groups.front().rows.front());
    const int row = gone < currentBefore ? currentBefore - 1 : currentBefore;
    if (row < count)
        return {row, false};
    return {count - 1, true};
}

RowRemoval::Place RowRemoval::placeAfter(const UnitRowList& list, const std::vector<char>& gone) const
{
    const UnitRow* failedOne = failedRow();
    int kept = 0;
    int failedAt = -1;
    int landingAt = -1;
    for (size_t r = 0; r < gone.size(); ++r) {
        if (gone[r])
            continue;
        if (&list.shown(r) == failedOne)
            failedAt = kept;
        if (landingAt < 0 && static_cast<int>(r) >= currentBefore)
            landingAt = kept;
        ++kept;
    }
    int row = 0;
    if (failedAt >= 0)
        row = failedAt;
    else if (landing == Landing::Current)
        row = landingAt >= 0 ? landingAt : kept - 1;
    const bool pastTheEnd = landing == Landing::Current && failedAt < 0 && landingAt < 0;
    return {std::max(row, 0), kept == 0 || pastTheEnd};
}

} // namespace qen
