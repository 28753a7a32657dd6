#pragma once

#include "common/log_sink.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace qen {

// The window's log as a worker thread writes it: each line is handed to the
// window's thread as a queued call, in order, and the worker never waits for
// it. A line written on the window's thread goes in at once.
class QueuedLog final : public LogSink {
public:
    QueuedLog(QObject* window, LogSink& log) : window_(window), log_(log) {}
    void appendLine(const QString& line) override;

private:
    QObject* window_; // outlives the worker, which ends first
    LogSink& log_;
};

} // namespace qen
