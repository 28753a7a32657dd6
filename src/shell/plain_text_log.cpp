#include "shell/plain_text_log.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace qen {

void PlainTextLog::appendLine(const QString& line)
{
    // An operator who scrolled back to read keeps the place; at the end, the
    // log follows its new lines.
    QScrollBar* bar = box_->verticalScrollBar();
    const int place = bar->value();
    const bool following = place >= bar->maximum();
    box_->moveCursor(QTextCursor::End);
    box_->insertPlainText(line + u'\n');
    if (following) {
        box_->ensureCursorVisible();
        bar->setValue(bar->maximum()); // the end itself, so the next line finds it following
    } else {
        bar->setValue(place);
    }
}

} // namespace qen
