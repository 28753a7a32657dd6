#include "prune_commands.h"

#include "dataset.h"
#include "errors.h"
#include "log_sink.h"
#include "work_monitor.h"

#include <QElapsedTimer>

#include <vector>

namespace qen {

namespace {

using F = TUnitDataSet::Field;

// Often enough to show it moves, rarely enough to keep the log short.
constexpr qint64 kProgressEveryMs = 5000;

bool isKept(const TUnitDataSet& q, int row, qint64 tt, const QString& name1, const QString& name2)
{
    const QVariant t = q.value(row, F::TT);
    return t.isValid() && t.toLongLong() == tt && q.value(row, F::TEN_CQ1).toString() == name1 &&
           q.value(row, F::TEN_CQ2).toString() == name2;
}

} // namespace

void keepSelectedUnitOnly(TUnitDataSet& q, LogSink& log, WorkMonitor& monitor)
{
    if (!q.active())
        return;
    const qint64 tt = q.asInt64(F::TT);
    const QString name1 = q.asString(F::TEN_CQ1);
    const QString name2 = q.asString(F::TEN_CQ2);

    // Saves a pending edit or new row, so the rows below are as stored.
    q.first();

    std::vector<int> doomed;
    for (int row = 0; row < q.rowCount(); ++row) {
        if (isKept(q, row, tt, name1, name2))
            continue;
        const QVariant t = q.value(row, F::TT);
        if (t.isValid() && t.toLongLong() == tt)
            throw Error(QStringLiteral("Không thể giữ lại đơn vị TT = %1: danh sách còn đơn vị khác cùng TT "
                                       "(\"%2\"). Xóa đơn vị đó sẽ xóa luôn đơn vị được giữ. "
                                       "Chưa xóa đơn vị nào.")
                            .arg(tt)
                            .arg(q.value(row, F::TEN_CQ1).toString()));
        doomed.push_back(row);
    }
    if (doomed.empty())
        return;

    const int total = static_cast<int>(doomed.size());
    QElapsedTimer sinceLine;
    int deleted = 0;
    bool started = false;
    bool stopped = false;
    try {
        q.removeRows(doomed, [&](int soFar) {
            if (!started) {
                // The rows passed the dataset's checks: now it really begins.
                log.appendLine(QStringLiteral("Bắt đầu xóa %1 đơn vị, giữ lại đơn vị TT = %2 (nhấn Esc để dừng)...")
                                   .arg(total)
                                   .arg(tt));
                started = true;
                sinceLine.start();
            }
            deleted = soFar;
            if (soFar > 0)
                monitor.pulse();
            if (monitor.stopRequested()) {
                stopped = true;
                return false;
            }
            if (sinceLine.elapsed() >= kProgressEveryMs) {
                log.appendLine(QStringLiteral("Đã xóa %1/%2 đơn vị...").arg(deleted).arg(total));
                sinceLine.restart();
            }
            return true;
        });
    } catch (const Error&) {
        if (started)
            log.appendLine(QStringLiteral("Lỗi: dừng xóa sau %1/%2 đơn vị; các đơn vị đã xóa trước lỗi vẫn bị xóa.")
                               .arg(deleted)
                               .arg(total));
        throw;
    }
    if (stopped) {
        log.appendLine(QStringLiteral("Đã dừng theo yêu cầu: đã xóa %1/%2 đơn vị, còn %3 đơn vị chưa xóa.")
                           .arg(deleted)
                           .arg(total)
                           .arg(total - deleted));
        // On the kept unit, so that "3.1" can simply be run again.
        for (int row = 0; row < q.rowCount(); ++row) {
            if (isKept(q, row, tt, name1, name2)) {
                q.setCurrentRow(row);
                break;
            }
        }
        return;
    }
    log.appendLine(QStringLiteral("Đã xóa xong %1 đơn vị.").arg(total));
    q.first();
}

void deleteSelectedUnit(TUnitDataSet& q)
{
    if (!q.active())
        return;
    q.remove();
}

} // namespace qen
