#include "shell/plain_text_log.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace qen {

void PlainTextLog::appendLine(const QString& line)
{
    box_->moveCursor(QTextCursor::End);
    box_->insertPlainText(line + u'\n');
    box_->ensureCursorVisible();
}

} // namespace qen
