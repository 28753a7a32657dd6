#pragma once

#include "common/log_sink.h"

class QPlainTextEdit;

namespace qen {

// The operation log over the window's text box: each line goes at the very
// end, followed by a line break, whatever the operator has typed or selected.
// The box shows the new line unless the operator has scrolled back from the end.
class PlainTextLog : public LogSink {
public:
    explicit PlainTextLog(QPlainTextEdit* box) : box_(box) {}
    void appendLine(const QString& line) override;

private:
    QPlainTextEdit* box_;
};

} // namespace qen
