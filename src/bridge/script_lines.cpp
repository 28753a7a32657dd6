#include "bridge/script_lines.h"

namespace qen {

QString ScriptLines::text() const
{
    QString result;
    for (const QString& line : lines_) {
        result += line;
        result += QStringLiteral("\r\n");
    }
    return result;
}

// A break at the very end closes the last line; it does not open an empty one.
void ScriptLines::setText(const QString& text)
{
    lines_.clear();
    const qsizetype size = text.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start;
        while (end < size && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        lines_.append(text.mid(start, end - start));
        if (end < size)
            end += (text.at(end) == u'\r' && end + 1 < size && text.at(end + 1) == u'\n') ? 2 : 1;
        start = end;
    }
}

} // namespace qen
