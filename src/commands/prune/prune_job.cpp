#include "commands/prune/prune_job.h"

#include "data/dataset.h"
#include "common/errors.h"
#include "common/log_sink.h"
#include "common/step_clock.h"
#include "commands/prune/unit_to_keep.h"
#include "common/work_monitor.h"

#include <QElapsedTimer>

namespace qen {

namespace {

using F = TUnitDataSet::Field;

// Often enough to show it moves, rarely enough to keep the log short.
constexpr qint64 kProgressEveryMs = 5000;

} // namespace

PruneJob PruneJob::keepSelectedUnit(TUnitDataSet& units)
{
    PruneJob job(Kind::KeepOne, &units);
    if (!units.active())
        return job;
    const UnitToKeep unit{units.asInt64(F::TT), units.asString(F::TEN_CQ1), units.asString(F::TEN_CQ2)};
    // Saves a pending edit or new row, so the rows below are as stored; the
    // kept unit stays current the whole time.
    units.checkBrowseMode();
    job.tt_ = unit.tt;
    job.name1_ = unit.name1;
    job.name2_ = unit.name2;
    job.hidden_ = units.storedRowCount() - units.rowCount();
    // Choosing and checking the rows reads every row of the list: tens of
    // milliseconds at 100,000 units, too long for the window's thread. One
    // row (or none) is chosen here at no cost, so that nothing to delete
    // starts no command.
    if (units.rowCount() > 1)
        job.planLater_ = true;
    else
        job.plan();
    return job;
}

void PruneJob::plan()
{
    removal_ = units_->planRemoval(rowsDeletedToKeep(*units_, UnitToKeep{tt_, name1_, name2_}),
                                   RowRemoval::Landing::Current);
    leftInFile_ = units_->storedRowCount() - removal_.rowCount();
    planLater_ = false;
}

PruneJob PruneJob::deleteSelectedUnit(TUnitDataSet& units)
{
    PruneJob job(Kind::DeleteOne, &units);
    if (!units.active())
        return job;
    job.removal_ = units.planRemovalOfCurrent();
    if (!job.removal_.empty()) {
        const UnitRow& row = *job.removal_.groups.front().first;
        job.tt_ = row.values[F::TT].toLongLong();
        job.name_ = row.values[F::TEN_CQ1].toString();
    }
    return job;
}

CommandOutcome PruneJob::run(LogSink& log, WorkMonitor& monitor)
{
    if (planLater_)
        plan(); // throws before anything is deleted or logged, as on the list's thread
    if (empty())
        return CommandOutcome::nothing();
    if (kind_ == Kind::KeepOne)
        return runKeepOne(log, monitor);
    units_->runRemoval(removal_, {});
    log.appendLine(QStringLiteral("Đã xóa đơn vị TT = %1 (\"%2\").").arg(tt_).arg(name_));
    return CommandOutcome::made();
}

CommandOutcome PruneJob::runKeepOne(LogSink& log, WorkMonitor& monitor)
{
    const int total = removal_.rowCount();
    log.appendLine(QStringLiteral("Bắt đầu xóa %1 đơn vị, giữ lại đơn vị TT = %2 (nhấn Esc để dừng)...")
                       .arg(total)
                       .arg(tt_));
    QElapsedTimer sinceLine;
    sinceLine.start();
    const StepClock clock;
    bool stopped = false;
    try {
        units_->runRemoval(removal_, [&](int soFar) {
            if (soFar > 0)
                monitor.pulse();
            monitor.progress(soFar, total);
            if (monitor.stopRequested()) {
                stopped = true;
                return false;
            }
            if (sinceLine.elapsed() >= kProgressEveryMs) {
                log.appendLine(QStringLiteral("Đã xóa %1/%2 đơn vị...").arg(soFar).arg(total) + clock.said(soFar, total));
                sinceLine.restart();
            }
            return true;
        });
    } catch (const Error&) {
        log.appendLine(QStringLiteral("Lỗi: dừng xóa sau %1/%2 đơn vị; các đơn vị đã xóa trước lỗi vẫn bị xóa.")
                           .arg(removal_.rowsDone())
                           .arg(total));
        throw;
    }
    const int deleted = removal_.rowsDone();
    if (stopped) {
        log.appendLine(QStringLiteral("Đã dừng theo yêu cầu: đã xóa %1/%2 đơn vị, còn %3 đơn vị chưa xóa.")
                           .arg(deleted)
                           .arg(total)
                           .arg(total - deleted));
        return CommandOutcome::stopped();
    }
    // What "4." will pack: the rows the search text hid are still in the file.
    const QString left = hidden_ > 0 ? QStringLiteral(" File làm việc còn %1 đơn vị (%2 đơn vị bị chuỗi tìm kiếm ẩn đi "
                                                      "không bị xóa).")
                                           .arg(leftInFile_)
                                           .arg(hidden_)
                                     : QString();
    log.appendLine(QStringLiteral("Đã xóa xong %1 đơn vị.").arg(total) + left);
    return CommandOutcome::made();
}

void PruneJob::finish()
{
    if (removal_.empty())
        return;
    units_->finishRemoval(removal_);
    units_->discardPlan(std::move(removal_));
    removal_ = RowRemoval();
}

} // namespace qen
