#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>

namespace qen {

// How long a long step has run and, once part of a known amount of work is
// done, about how long it has left, as the log's progress lines say it:
// " (đã chạy 0:12, còn khoảng 0:30)". The time left assumes the rest goes at
// the pace so far.
class StepClock {
public:
    StepClock() { started_.start(); }
    void restart() { started_.restart(); }
    qint64 elapsedMs() const { return started_.elapsed(); }

    // Empty while the step is short (under kLongMs): a step that ends at once
    // needs no clock.
    QString said(qint64 done = 0, qint64 total = 0) const { return said(elapsedMs(), done, total); }
    static QString said(qint64 elapsedMs, qint64 done, qint64 total);
    // "0:07", "12:05", "1:02:03"
    static QString duration(qint64 ms);

    static constexpr qint64 kLongMs = 2000;
    // How often a long step that says nothing else of itself says for how long.
    static constexpr qint64 kQuietEveryMs = 5000;

private:
    QElapsedTimer started_;
};

} // namespace qen
