/*
 * Keeps the selection equal to the current cell and asks a gate before the current row changes.
 * Requests to select something else are answered by selecting the current cell again, whatever
 * cells and flags they name. The gate may name another row than the one asked for, or stop the
 * move.
 */
#include "grid_selection_model.h"

namespace qen {

TGridSelectionModel::TGridSelectionModel(QAbstractItemModel* model, QObject* parent)
    : QItemSelectionModel(model, parent)
{
    // The selection is renewed after the current cell has changed, so a select() that comes before
    // the change and marks the old cell again does no harm.
    connect(this, &QItemSelectionModel::currentChanged, this, &TGridSelectionModel::selectCurrent);
}

void TGridSelectionModel::selectCurrent()
{
    selecting_ = true;
    if (currentIndex().isValid())
        QItemSelectionModel::select(QItemSelection(currentIndex(), currentIndex()), ClearAndSelect);
    else
        QItemSelectionModel::select(QItemSelection(), Clear);
    selecting_ = false;
}

void TGridSelectionModel::select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    select(QItemSelection(index, index), command);
}

void TGridSelectionModel::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
{
    // Just selectCurrent() sets selecting_, so a selection passes unchanged to the base class only
    // while that method runs.
    if (selecting_)
        QItemSelectionModel::select(selection, command);
    else
        selectCurrent();
}

void TGridSelectionModel::setCurrentIndexUnchecked(const QModelIndex& index,
                                                   QItemSelectionModel::SelectionFlags command)
{
    QItemSelectionModel::setCurrentIndex(index, command);
}

void TGridSelectionModel::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    // Moves within the row and clearing the current cell are not asked about: neither leads to
    // another row.
    if (!gate_ || !index.isValid() || index.row() == currentIndex().row()) {
        QItemSelectionModel::setCurrentIndex(index, command);
        return;
    }
    // The gate can drop a row or reset the model, after which index may be out of date. The column
    // is read first and a new index is made from the answer: asked for row 5, with row 2 dropped
    // meanwhile, the gate can return 4.
    const int column = index.column();
    const int row = gate_(index.row());
    if (row < 0)
        return;
    QItemSelectionModel::setCurrentIndex(model()->index(row, column), command);
}

} // namespace qen
