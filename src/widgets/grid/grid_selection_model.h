#pragma once

#include <QItemSelectionModel>

#include <functional>

namespace qen {

// Lets the grid refuse a row change before the view moves: leaving a row
// posts it, and when that fails the cursor must stay on the row. The only
// selection is the current cell (highlighted focus cell, cleared on moves),
// so a refused click cannot leave another cell marked.
class GridSelectionModel : public QItemSelectionModel {
    Q_OBJECT
public:
    // Asked before the current row changes; returns the row the view may go
    // to (the dataset may have dropped a row meanwhile) or -1 to stay.
    using RowGate = std::function<int(int row)>;

    explicit GridSelectionModel(QAbstractItemModel* model, QObject* parent = nullptr);

    void setRowGate(RowGate gate) { gate_ = std::move(gate); }
    // Moves without asking: for following the dataset's own moves.
    void setCurrentIndexUnchecked(const QModelIndex& index, QItemSelectionModel::SelectionFlags command);

public slots:
    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;

private:
    void selectCurrent();

    RowGate gate_;
    bool selecting_ = false;
};

} // namespace qen
