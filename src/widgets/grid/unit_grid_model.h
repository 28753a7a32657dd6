#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>

#include "dataset.h"

#include <exception>
#include <functional>

namespace qen {


// Table model over the unit dataset: one row per shown dataset row (a new row
// being typed included), the grid's fixed columns. The dataset keeps the rows,
// the current row and the filter; this class only translates its signals and
// forwards edits.
//
// setData() is called from inside Qt's event handling, where an exception
// must not pass; it hands the dataset's error to the error handler instead
// and returns false, so the row keeps its values.
class TUnitGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column : int { ColTT, ColTEN_CQ1, ColTEN_CQ2, ColMA_DVSDNS, ColDULIEU };
    static constexpr int kColumnCount = 5;

    static QString columnTitle(int column);
    // The dataset field behind a column; -1 for MA_DVSDNS, which the dataset lacks.
    static int columnField(int column);
    static bool columnHidden(int column);
    // Rows with an odd record number (1st, 3rd, ...) are painted in this colour.
    static QColor oddRowColor() { return QColor(235, 240, 245); }

    using ErrorHandler = std::function<void(const std::exception&)>;

    explicit TUnitGridModel(QObject* parent = nullptr);

    // Not owned; nullptr detaches.
    void setDataset(TUnitDataSet* dataset);
    TUnitDataSet* dataset() const { return dataset_; }
    void setErrorHandler(ErrorHandler handler) { onError_ = std::move(handler); }
    // True while rows come, go or are replaced: the view then moves its
    // cursor on its own, which is no move of the dataset.
    bool changingRows() const { return changing_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Moves the dataset to the row if needed and sets the field there (the
    // dataset enters edit state; the row is posted when the grid leaves it).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    void detach();
    // Record numbers and row colours change for every row from `row` on.
    void renumberFrom(int row);

    QPointer<TUnitDataSet> dataset_;
    ErrorHandler onError_;
    bool changing_ = false;
};

} // namespace qen
