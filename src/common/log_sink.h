#pragma once

#include <QString>

namespace qen {

// The operation log as commands see it: lines are only ever appended.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void appendLine(const QString& line) = 0;
};

} // namespace qen
