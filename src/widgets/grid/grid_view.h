#pragma once

#include <QTableView>

#include <exception>
#include <functional>

namespace qen {

class Dialogs;
class GridDelegate;
class GridHeader;
class GridSelectionModel;
class UnitGridModel;

// The rows area of the unit grid: a table view kept in step with the
// dataset's current row, with the grid's keyboard. It reaches the dataset
// through its model alone (UnitGridModel).
//
// Keys (on the rows, no editor open):
// - Tab / Shift+Tab and Enter move to the next / previous cell; past the last
//   cell of the last row a new row is appended (as Down does there).
//   Ctrl+Tab / Ctrl+Shift+Tab move the focus out of the grid.
// - Insert starts a new row before the current one; Esc cancels the row's
//   pending edit or new row; Ctrl+Delete asks "Delete record?" and deletes
//   (with a cell editor open, that cell's edit is abandoned first).
// - Typing: in a row being edited or a new row, any character opens the
//   cell's editor with it. In a row that is only browsed, characters typed
//   without Ctrl or Alt are an incremental search instead: they jump to the
//   first row whose cell in the current column starts with them. F2 or a
//   double click opens the editor on a browsed row; moving the cursor or Esc
//   ends the search text.
// Mouse: a click in a cell makes it current; a click on a row's record number
// (and each number a drag with the button held enters, Shift or Ctrl
// changing nothing: the grid has one current row) does what a click in that
// row's first cell does.
// Leaving a row posts it; when the dataset refuses, its error goes to the
// error reporter and the cursor stays on the row.
class GridView : public QTableView {
    Q_OBJECT
public:
    using ErrorReporter = std::function<void(const std::exception&)>;

    explicit GridView(QWidget* parent = nullptr);
    ~GridView() override;

    UnitGridModel* gridModel() const { return model_; }
    void setDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }
    void setErrorReporter(ErrorReporter reporter) { report_ = std::move(reporter); }

    // The columns the user sees, logical numbers in their shown order.
    QList<int> shownColumns() const;
    // Column widths from the fields' display widths in the current font.
    void applyColumnWidths();

    // Hands an open cell editor's text to the dataset (the row is not posted
    // yet). False when the dataset refused it; the editor then stays open.
    bool commitEditor();
    void moveCell(bool forward);
    void insertRow();
    void appendRow();
    void deleteCurrentRow();
    void cancelRow();
    // A new row that was started and left untouched is dropped.
    void cancelUntouchedNewRow();
    // Puts the cursor on a cell, posting the row first when it changes.
    bool goToCell(int row, int column);

    QString incrementalSearchText() const { return incSearch_; }
    void keyboardSearch(const QString& search) override;

signals:
    void incrementalSearchChanged(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The dataset moved (or reset): put the view's cursor on its row.
    void followDataset();
    void updateIndicator();
    // A record number clicked or dragged over.
    void chooseRow(int row);
    // Asked by the selection model before the row changes.
    int enterRow(int row);
    void report(const std::exception& e);
    void setIncrementalSearch(const QString& text);
    void applyRowHeight();

    UnitGridModel* model_;
    GridSelectionModel* selection_;
    GridDelegate* delegate_;
    GridHeader* rowHeader_;
    Dialogs* dialogs_ = nullptr;
    ErrorReporter report_;
    QString incSearch_;
    bool searching_ = false;
    bool following_ = false;
};

} // namespace qen
