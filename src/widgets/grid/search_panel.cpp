/*
 * Builds the search strip and keeps its two texts apart: the filter text the user types, and a
 * label that only displays the incremental search. Typing leaves through a signal chained to the
 * line edit's textChanged, while text coming from outside is set with that signal blocked, so it
 * is not announced back.
 */
#include "widgets/grid/search_panel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

namespace qen {

SearchPanel::SearchPanel(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), incremental_(new QLabel(this))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 3, 4, 3);
    layout->setSpacing(6);
    auto* label = new QLabel(QStringLiteral("Tìm kiếm:"), this);
    label->setBuddy(edit_);
    edit_->setObjectName(QStringLiteral("searchText"));
    edit_->setPlaceholderText(QStringLiteral("Gõ để lọc danh sách theo mọi cột (Ctrl+F)"));
    edit_->setClearButtonEnabled(true);
    edit_->setAccessibleName(QStringLiteral("Tìm kiếm"));
    edit_->setAccessibleDescription(QStringLiteral("Lọc danh sách theo mọi cột; Esc xóa chuỗi tìm kiếm"));
    // Qt's own clear button is a tool button over an action without words.
    const QString clear = QStringLiteral("Xóa chuỗi tìm kiếm");
    // setClearButtonEnabled() has to run before these loops, because it creates the action and the
    // button they name.
    for (QAction* action : edit_->actions()) {
        action->setText(clear);
        action->setToolTip(clear);
    }
    for (QToolButton* button : edit_->findChildren<QToolButton*>())
        button->setAccessibleName(clear);
    edit_->setMinimumWidth(260);
    edit_->setMaximumWidth(420);
    incremental_->setObjectName(QStringLiteral("incrementalSearch"));
    layout->addWidget(label);
    layout->addWidget(edit_, 1);
    layout->addStretch(0);
    layout->addWidget(incremental_);
    connect(edit_, &QLineEdit::textChanged, this, &SearchPanel::searchTextChanged);
    edit_->installEventFilter(this);
}

// Esc is swallowed only when there is text to clear. With an empty field, or with a modifier held,
// the key goes on to the line edit as usual. clear() emits textChanged, so listeners get an empty
// search text.
bool SearchPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !edit_->text().isEmpty()) {
            edit_->clear();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The early return matters while the user types: setText() with the same text would still move the
// cursor to the end.
void SearchPanel::setTextQuietly(const QString& text)
{
    if (edit_->text() == text)
        return;
    const QSignalBlocker block(edit_);
    edit_->setText(text);
}

void SearchPanel::showIncrementalSearch(const QString& text)
{
    incremental_->setText(text.isEmpty() ? QString() : QStringLiteral("Tìm nhanh: %1").arg(text));
}

} // namespace qen
