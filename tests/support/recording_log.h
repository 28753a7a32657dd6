#pragma once

#include "common/log_sink.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace qen::test {

// A log that keeps its lines for the test to read, and may watch each as it comes.
class RecordingLog : public qen::LogSink {
public:
    void appendLine(const QString& line) override
    {
        lines << line;
        if (onLine)
            onLine(line);
    }
    QStringList lines;
    std::function<void(const QString&)> onLine;
};

} // namespace qen::test
