#include "shell/queued_log.h"

#include <QThread>

namespace qen {

void QueuedLog::appendLine(const QString& line)
{
    QObject* window = window_;
    if (QThread::currentThread() == window->thread()) {
        log_.appendLine(line);
        return;
    }
    // The queued call holds the log's address and its own copy of the line, not this object; the
    // log must still exist when it runs.
    LogSink* log = &log_;
    QMetaObject::invokeMethod(window, [log, line] { log->appendLine(line); }, Qt::QueuedConnection);
}

} // namespace qen
