#pragma once

#include <QAbstractTableModel>
#include <QColor>

#include <exception>
#include <functional>

namespace qen {

class TUnitDataSet;

// Table model over the unit dataset: one row per shown dataset row (a new row
// being typed included), the grid's fixed columns. The dataset keeps the rows,
// the current row and the filter; this class only translates its signals and
// forwards edits. It is the grid's one way to the dataset: the view, its
// delegate and the search panel ask it, never the dataset.
//
// setData() is called from inside Qt's event handling, where an exception
// must not pass; it hands the dataset's error to the error handler instead
// and returns false, so the row keeps its values.
class UnitGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column : int { ColTT, ColTEN_CQ1, ColTEN_CQ2, ColMA_DVSDNS, ColDULIEU };
    static constexpr int kColumnCount = 5;

    static QString columnTitle(int column);
    // The dataset field behind a column; -1 for MA_DVSDNS, which the dataset lacks.
    static int columnField(int column);
    static bool columnHidden(int column);
    // The column's field as the editor and the widths take it: the width in
    // characters (0 without a field), the longest text (0: no limit), and
    // whether it holds a whole number (TT).
    static int columnDisplayWidth(int column);
    static int columnMaxLength(int column);
    static bool columnIsNumber(int column);
    // Rows with an odd record number (1st, 3rd, ...) are painted in this colour.
    static QColor oddRowColor() { return QColor(235, 240, 245); }

    using ErrorHandler = std::function<void(const std::exception&)>;

    explicit UnitGridModel(QObject* parent = nullptr);

    // Not owned; nullptr detaches. The dataset going detaches it too.
    void setDataset(TUnitDataSet* dataset);
    bool attached() const { return dataset_ != nullptr; }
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

    // --- the dataset's current row and its edit, as the grid shows them ---
    // Nothing, a row only browsed, a row being edited, a new row.
    enum class RowState { None, Browse, Edit, Insert };
    RowState rowState() const;
    // A dataset attached and open.
    bool opened() const;
    // -1 when closed or empty.
    int currentRow() const;
    // The pending edit or new row holds a change.
    bool rowModified() const;
    // These throw the dataset's errors (a post refused among them); without an
    // open dataset they do nothing.
    void moveToRow(int row);
    void startRowBefore();
    void startRowAtEnd();
    void cancelRowEdit();
    void removeCurrentRow();
    QString filterText() const;
    void setFilterText(const QString& text);

signals:
    void currentRowChanged();
    void rowStateChanged();

private:
    void detach();
    // Record numbers and row colours change for every row from `row` on.
    void renumberFrom(int row);

    TUnitDataSet* dataset_ = nullptr;
    ErrorHandler onError_;
    bool changing_ = false;
};

} // namespace qen
