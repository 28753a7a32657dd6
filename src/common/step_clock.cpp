#include "common/step_clock.h"

namespace qen {

QString StepClock::said(qint64 elapsedMs, qint64 done, qint64 total)
{
    if (elapsedMs < kLongMs)
        return {};
    QString text = QStringLiteral(" (đã chạy %1").arg(duration(elapsedMs));
    if (total > 0 && done > 0 && done < total) {
        // In whole seconds, rounded up: "còn khoảng 0:00" would say it is over.
        const double left = static_cast<double>(elapsedMs) * static_cast<double>(total - done) / static_cast<double>(done);
        text += QStringLiteral(", còn khoảng %1").arg(duration((static_cast<qint64>(left) + 999) / 1000 * 1000));
    }
    return text + u')';
}

QString StepClock::duration(qint64 ms)
{
    const qint64 seconds = qMax<qint64>(ms, 0) / 1000;
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const QString ss = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(ss);
    return QStringLiteral("%1:%2").arg(minutes).arg(ss);
}

} // namespace qen
