#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

namespace qen {

// In-place editor of the grid's cells: a frameless line edit; TT takes digits
// only, the names at most their field's length. Tab, Shift+Tab and Enter
// commit the cell and ask the grid to move on (Enter acts as Tab); a value
// the dataset refuses keeps the editor open with the typed text. Ctrl+Delete
// is the grid's row deletion, not the editor's word deletion: the cell's edit
// is abandoned and the grid is asked to delete the row.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The current cell is filled with the selection colour while the grid has
    // the focus, and only framed in it otherwise: the operator sees where the
    // keys go.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    explicit GridDelegate(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    // The editor now open, or null.
    QWidget* openEditor() const { return editor_; }
    // Whether the last value handed to the model was taken.
    bool lastCommitTaken() const { return lastTaken_; }

signals:
    void moveRequested(bool forward);
    void deleteRowRequested();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    mutable QPointer<QWidget> editor_;
    mutable bool lastTaken_ = true;
    bool committing_ = false;
};

} // namespace qen
