/*
 * Keeps the selection equal to the current cell and puts row changes before a gate. Whatever
 * selection is requested, select falls back to selectCurrent, which also runs after each change of
 * the current index.
 */
#include "widgets/grid/grid_selection_model.h"

namespace qen {

GridSelectionModel::GridSelectionModel(QAbstractItemModel* model, QObject* parent)
    : QItemSelectionModel(model, parent)
{
    connect(this, &QItemSelectionModel::currentChanged, this, &GridSelectionModel::selectCurrent);
}

void GridSelectionModel::selectCurrent()
{
    selecting_ = true;
    if (currentIndex().isValid())
        QItemSelectionModel::select(QItemSelection(currentIndex(), currentIndex()), ClearAndSelect);
    else
        QItemSelectionModel::select(QItemSelection(), Clear);
    selecting_ = false;
}

void GridSelectionModel::select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    select(QItemSelection(index, index), command);
}

void GridSelectionModel::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
{
    // selecting_ marks the class's own selection change; a select call arriving during it goes
    // straight to the base class instead of starting selectCurrent again.
    if (selecting_)
        QItemSelectionModel::select(selection, command);
    else
        selectCurrent();
}

void GridSelectionModel::setCurrentIndexUnchecked(const QModelIndex& index,
                                                   QItemSelectionModel::SelectionFlags command)
{
    // The qualified call skips the override below, and with it the gate.
    QItemSelectionModel::setCurrentIndex(index, command);
}

void GridSelectionModel::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    if (!gate_ || !index.isValid() || index.row() == currentIndex().row()) {
        QItemSelectionModel::setCurrentIndex(index, command);
        return;
    }
    // The column is read first because the gate may change the model's rows and leave the index
    // stale; a fresh index is then built from the row it returned.
    const int column = index.column();
    const int row = gate_(index.row());
    if (row < 0)
        return;
    QItemSelectionModel::setCurrentIndex(model()->index(row, column), command);
}

} // namespace qen
