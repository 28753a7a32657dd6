/*
 * Paints the grid's cells and runs their in-place line edit. A commit goes from eventFilter
 * through the commitData signal to the view, which calls setModelData; that leaves its outcome in
 * lastTaken_, and eventFilter reads it to decide between closing the editor and keeping it open.
 * The state is mutable because Qt declares the editor functions const.
 */
#include "widgets/grid/grid_delegate.h"

#include "widgets/grid/unit_grid_model.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace qen {

GridDelegate::GridDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const QWidget* focus = QApplication::focusWidget();
    // An open editor is a descendant of the view, so its cell still counts as focused while text
    // is typed.
    const bool focused = view && focus && (focus == view || view->isAncestorOf(focus));
    if (!view || focused || !(option.state & QStyle::State_Selected)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Without State_Selected the base class paints an ordinary cell. The frame's rectangle is
    // inset by one pixel to keep the 2-pixel pen inside: in a cell 60 wide the lines run at 1 and
    // 59 and cover 0 to 2 and 58 to 60.
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(painter, plain, index);
    painter->save();
    painter->setPen(QPen(view->palette().color(QPalette::Highlight), 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
    painter->restore();
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    const int column = index.column();
    if (UnitGridModel::columnIsNumber(column)) {
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The pattern also matches an empty text and a lone minus sign, so setData still has to
        // judge the value.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,19}")), edit));
    } else if (UnitGridModel::columnMaxLength(column) > 0) {
        edit->setMaxLength(UnitGridModel::columnMaxLength(column));
    }
    editor_ = edit;
    lastTaken_ = true;
    return edit;
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit)
        return;
    // An unchanged cell is not an edit: the row must not enter edit state for it.
    if (edit->text() == index.data(Qt::EditRole).toString()) {
        lastTaken_ = true;
        return;
    }
    lastTaken_ = model->setData(index, edit->text(), Qt::EditRole);
}

void GridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // The base class deletes the editor later, from the event loop, so the QPointer alone would go
    // on reporting a closed editor as open.
    if (editor == editor_)
        editor_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool GridDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    if (!editor)
        return QStyledItemDelegate::eventFilter(object, event);
    // While a refused value is being reported, the error box takes the focus;
    // that must not commit the same value a second time.
    if (committing_ && event->type() == QEvent::FocusOut)
        return false;
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        const int k = key->key();
        // Masking the keypad flag lets the keypad's Delete count too. The editor is closed before
        // the request because the grid's deletion commits any editor still open.
        if (k == Qt::Key_Delete && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            emit closeEditor(editor, RevertModelCache);
            emit deleteRowRequested();
            return true;
        }
        if (plain && (k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Return || k == Qt::Key_Enter)) {
            // Tab gives true, Backtab or Shift+Tab false; Enter gives true even with Shift.
            const bool forward = k != Qt::Key_Backtab && !(k == Qt::Key_Tab && key->modifiers() & Qt::ShiftModifier);
            // The signal is handled before emit returns, so lastTaken_ already belongs to this
            // value when it is tested below.
            committing_ = true;
            emit commitData(editor);
            committing_ = false;
            if (!lastCommitTaken())
                return true; // keep the editor and its text for correction
            emit closeEditor(editor, NoHint);
            emit moveRequested(forward);
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut) {
        committing_ = true;
        const bool handled = QStyledItemDelegate::eventFilter(object, event);
        committing_ = false;
        return handled;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace qen
