#include "common/progress_lines.h"

#include "common/log_sink.h"
#include "common/work_monitor.h"

#include <algorithm>

namespace qen {

ProgressLines::ProgressLines(LogSink& log, QString format, qint64 everyMs, Quarters quarters, WorkMonitor* monitor)
    : log_(log), format_(std::move(format)), everyMs_(everyMs), quarters_(quarters == Quarters::Yes), monitor_(monitor)
{
    sinceLine_.start();
}

void ProgressLines::report(qint64 done, qint64 total)
{
    if (total <= 0)
        return;
    if (monitor_)
        monitor_->progress(done, total);
    const int percent = static_cast<int>(std::clamp<qint64>(done * 100 / total, 0, 100));
    if (percent >= 100 || percent <= percent_)
        return; // the step's own end says it is done
    const int quarter = percent / 25;
    const bool newQuarter = quarters_ && quarter > quarter_;
    if (!newQuarter && sinceLine_.elapsed() < everyMs_)
        return;
    quarter_ = std::max(quarter_, quarter);
    percent_ = percent;
    log_.appendLine(format_.arg(newQuarter ? quarter * 25 : percent) + clock_.said(done, total));
    sinceLine_.restart();
}

} // namespace qen
