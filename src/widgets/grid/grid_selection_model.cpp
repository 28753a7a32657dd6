#include "grid_selection_model.h"

namespace qen {

TGridSelectionModel::TGridSelectionModel(QAbstractItemModel* model, QObject* parent)
    : QItemSelectionModel(model, parent)
{
}

void TGridSelectionModel::setCurrentIndexUnchecked(const QModelIndex& index,
                                                   QItemSelectionModel::SelectionFlags command)
{
    QItemSelectionModel::setCurrentIndex(index, command);
}

void TGridSelectionModel::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    if (!gate_ || !index.isValid() || index.row() == currentIndex().row()) {
        QItemSelectionModel::setCurrentIndex(index, command);
        return;
    }
    const int column = index.column();
    const int row = gate_(index.row());
    if (row < 0)
        return;
    QItemSelectionModel::setCurrentIndex(model()->index(row, column), command);
}

} // namespace qen
