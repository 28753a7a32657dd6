#pragma once

#include "common/step_clock.h"

#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>

namespace qen {

class LogSink;
class WorkMonitor;

// Log lines that say how far a long step is: one at each quarter passed, and
// one at least every few seconds while it moves on slowly, so that a slow
// device never leaves the log silent for long. `format` takes the percent as
// %1 ("Đang chép %1%..."); once the step has run a while, each line also says
// for how long and about how long it has left (StepClock). The monitor, when
// given, is told how far the step is (the taskbar button shows it).
class ProgressLines {
public:
    enum class Quarters { Yes, No }; // No: only the lines every few seconds
    ProgressLines(LogSink& log, QString format, qint64 everyMs = kEveryMs, Quarters quarters = Quarters::Yes,
                  WorkMonitor* monitor = nullptr);
    void report(qint64 done, qint64 total);

    static constexpr qint64 kEveryMs = 2000;

private:
    LogSink& log_;
    QString format_;
    qint64 everyMs_;
    bool quarters_;
    int quarter_ = 0;
    int percent_ = 0;
    WorkMonitor* monitor_;
    StepClock clock_;
    QElapsedTimer sinceLine_;
};

} // namespace qen
