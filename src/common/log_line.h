#pragma once

#include <QString>

namespace qen {

// A text made fit for one log line: each line break (CR LF, CR or LF) becomes
// one space, so an engine error of several lines stays one "Lỗi: " line.
inline QString oneLogLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

} // namespace qen
