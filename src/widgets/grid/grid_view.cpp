/*
 * Shows a dataset as a table and keeps the table's current row and the dataset's current row equal
 * in both directions. A move in the view asks enterRow(), which commits the open cell and moves
 * the dataset first; a move of the dataset comes back through followDataset(), which sets the cell
 * without asking. The flags following_ and searching_ mark moves the view makes itself, so that
 * they are not sent back to the dataset or do not end an incremental search. Row commands commit
 * the open editor first and stop when its value is refused.
 */
#include "grid_view.h"

#include "cell_search.h"
#include "dataset.h"
#include "dialogs.h"
#include "grid_delegate.h"
#include "grid_header.h"
#include "grid_selection_model.h"
#include "unit_grid_model.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>

namespace qen {

namespace {

constexpr int kTTWidth = 43;
constexpr int kNoFieldWidth = 64; // a column without a field has no display width
constexpr int kCellMargin = 4;
const char* const kDeleteQuestion = "Delete record?";

// Shift is not looked at, so Shift+Tab is still a plain key here.
bool plainKey(const QKeyEvent* e)
{
    return !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

TGridView::TGridView(QWidget* parent)
    : QTableView(parent), model_(new TUnitGridModel(this)), delegate_(new TGridDelegate(this))
{
    auto* columns = new TGridHeader(Qt::Horizontal, this);
    rowHeader_ = new TGridHeader(Qt::Vertical, this);
    setHorizontalHeader(columns);
    setVerticalHeader(rowHeader_);
    setModel(model_);
    // setModel() gives the view a selection model of its own, so this one is put in afterwards.
    // The view does not delete the one it replaces; that is done here.
    selection_ = new TGridSelectionModel(model_, this);
    QItemSelectionModel* old = selectionModel();
    setSelectionModel(selection_);
    delete old;
    selection_->setRowGate([this](int row) { return enterRow(row); });
    setItemDelegate(delegate_);
    model_->setErrorHandler([this](const std::exception& e) { report(e); });

    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Typing is listed as a trigger, but edit() turns it down while the row is just browsed.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setAlternatingRowColors(false); // the model gives the odd rows their colour
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    columns->setSectionsMovable(true);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(false);
    columns->setMinimumSectionSize(8);
    rowHeader_->setSectionResizeMode(QHeaderView::Fixed);

    connect(delegate_, &TGridDelegate::moveRequested, this, &TGridView::moveCell);
    connect(delegate_, &TGridDelegate::deleteRowRequested, this, &TGridView::deleteCurrentRow);
    // A model reset leaves the view without a current cell. This is connected after setModel(), so
    // it runs after the view's own handling of the reset and can set the cell again.
    connect(model_, &QAbstractItemModel::modelReset, this, &TGridView::followDataset);
    applyColumnWidths();
    applyRowHeight();
}

TGridView::~TGridView()
{
    // The gate calls enterRow() on this view, while the selection model is a child and lives until
    // the base class destroys it. Emptying the gate keeps a late row change from reaching a
    // destroyed view.
    selection_->setRowGate({});
}

TUnitDataSet* TGridView::dataset() const
{
    return model_->dataset();
}

void TGridView::setDataset(TUnitDataSet* dataset)
{
    // The old dataset may live on; without the disconnect its moves and state changes would still
    // steer this view.
    if (TUnitDataSet* old = model_->dataset())
        disconnect(old, nullptr, this, nullptr);
    model_->setDataset(dataset);
    if (dataset) {
        connect(dataset, &TUnitDataSet::currentRowChanged, this, &TGridView::followDataset);
        connect(dataset, &TUnitDataSet::stateChanged, this, &TGridView::updateIndicator);
    }
    // Connecting does not deliver the present position, so cursor and indicator are brought in
    // line once by hand. With nullptr this clears the indicator.
    followDataset();
}

void TGridView::report(const std::exception& e)
{
    if (report_)
        report_(e);
    else
        QMessageBox::critical(this, QApplication::applicationName(), QString::fromUtf8(e.what()));
}

QList<int> TGridView::shownColumns() const
{
    QList<int> out;
    const QHeaderView* h = horizontalHeader();
    // Goes by position on screen and returns the model's column numbers. With columns 0, 1, 2,
    // where 2 was dragged to the front and 1 is hidden, the result is {2, 0}. Tab order and the
    // find dialog both rely on this order.
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (!h->isSectionHidden(logical))
            out << logical;
    }
    return out;
}

void TGridView::applyColumnWidths()
{
    const QFontMetrics fm(font());
    for (int c = 0; c < TUnitGridModel::kColumnCount; ++c) {
        setColumnHidden(c, TUnitGridModel::columnHidden(c));
        const int field = TUnitGridModel::columnField(c);
        int width = kNoFieldWidth;
        if (c == TUnitGridModel::ColTT)
            width = kTTWidth;
        else if (field >= 0)
            width = TUnitDataSet::fieldDisplayWidth(field) * fm.horizontalAdvance(QLatin1Char('0')) + kCellMargin;
        // Other columns are at least as wide as their title: a title of 80 pixels makes the 74
        // above 80 + 2 * 4 = 88. The TT column keeps its fixed width.
        if (c != TUnitGridModel::ColTT)
            width = qMax(width, fm.horizontalAdvance(TUnitGridModel::columnTitle(c)) + 2 * kCellMargin);
        setColumnWidth(c, width);
    }
}

void TGridView::applyRowHeight()
{
    // One line of the grid's font and a small margin: the rows fit their text.
    const int height = fontMetrics().height() + kCellMargin;
    // A header minimum above the wanted height would stand in the way of low rows, so it is
    // brought down; it is not raised again when the font grows.
    verticalHeader()->setMinimumSectionSize(qMin(height, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(height);
    horizontalHeader()->setFixedHeight(height + 2);
}

void TGridView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    // Column widths and row height are both measured in the font, so they are worked out anew when
    // it changes. This also resets widths the user has dragged.
    if (event->type() == QEvent::FontChange) {
        applyColumnWidths();
        applyRowHeight();
    }
}

// --- following the dataset -------------------------------------------------

void TGridView::followDataset()
{
    TUnitDataSet* ds = dataset();
    const int row = ds && ds->active() ? ds->currentRow() : -1;
    // No dataset, an inactive one or a row the model does not have: the cell stays where it is and
    // just the marker is brought up to date.
    if (row < 0 || row >= model_->rowCount()) {
        updateIndicator();
        return;
    }
    // The cursor keeps its column when the dataset moves. Without a current cell the column is -1,
    // which is not among the shown ones, so the first shown column is taken.
    int column = currentIndex().column();
    const QList<int> shown = shownColumns();
    if (!shown.contains(column))
        column = shown.isEmpty() ? 0 : shown.first();
    const QModelIndex target = model_->index(row, column);
    if (target != currentIndex()) {
        // While the flag is set enterRow() lets each row pass, so a row change set off by this
        // move does not go back to the dataset that caused it.
        following_ = true;
        selection_->setCurrentIndexUnchecked(target, QItemSelectionModel::ClearAndSelect);
        following_ = false;
    }
    updateIndicator();
}

void TGridView::updateIndicator()
{
    TUnitDataSet* ds = dataset();
    TGridHeader::Marker marker = TGridHeader::Marker::None;
    if (ds) {
        switch (ds->state()) {
        case TUnitDataSet::State::Browse: marker = TGridHeader::Marker::Browse; break;
        case TUnitDataSet::State::Edit: marker = TGridHeader::Marker::Edit; break;
        case TUnitDataSet::State::Insert: marker = TGridHeader::Marker::Insert; break;
        case TUnitDataSet::State::Inactive: break;
        }
    }
    // Row -1 takes the marker off all rows when there is no active dataset.
    rowHeader_->setIndicator(ds && ds->active() ? ds->currentRow() : -1, marker);
}

// The row gate of the selection model: returns the row the view may go to, or -1 to stay.
int TGridView::enterRow(int row)
{
    TUnitDataSet* ds = dataset();
    // Nothing has to be posted when the view follows the dataset, when the model is changing its
    // rows, or when the dataset is already on that row.
    if (following_ || model_->changingRows() || !ds || !ds->active() || row == ds->currentRow())
        return row;
    // The typed text must reach the dataset before the row is left, or it would be missing from
    // what is posted. A refused value keeps cursor and editor in place.
    if (!commitEditor())
        return -1;
    try {
        ds->setCurrentRow(row);
    } catch (const std::exception& e) {
        report(e);
        // The dataset may have moved before it failed, so the view goes to wherever it stands now.
        followDataset();
        return -1;
    }
    // The dataset's row is returned, not the one asked for: if leaving an untouched new row 2 for
    // row 5 drops row 2, the wanted record is now row 4.
    return ds->currentRow();
}

void TGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Moving to another cell ends the incremental search, except when the search itself made the
    // move.
    if (!searching_ && (current.row() != previous.row() || current.column() != previous.column()))
        setIncrementalSearch(QString());
    updateIndicator();
}

bool TGridView::goToCell(int row, int column)
{
    const QModelIndex target = model_->index(row, column);
    if (!target.isValid())
        return false;
    // This goes through the gate, so the move can be refused or end on another row. The comparison
    // below tells the caller whether the wanted cell was reached; after a row was dropped it can
    // be false although the cursor moved.
    selection_->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    scrollTo(currentIndex());
    return currentIndex() == target;
}

// --- editing ---------------------------------------------------------------

bool TGridView::commitEditor()
{
    // Returns true when no editor is open or its value was taken, and false when it was refused;
    // the editor then stays open. Callers must not go on after false.
    QWidget* editor = delegate_->openEditor();
    if (!editor)
        return true;
    commitData(editor);
    // commitData() returns nothing, so the outcome is read from the delegate, which noted it in
    // setModelData().
    if (!delegate_->lastCommitTaken())
        return false;
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

bool TGridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    TUnitDataSet* ds = dataset();
    // With false returned, the base class hands the typed character to keyboardSearch(). Double
    // click and the edit key still open the editor, and once the row is being edited or is new,
    // typing does too.
    if (trigger == AnyKeyPressed && ds && ds->state() == TUnitDataSet::State::Browse && event &&
        event->type() == QEvent::KeyPress) {
        // A browsed row: typing is an incremental search (keyboardSearch), not an edit.
        return false;
    }
    return QTableView::edit(index, trigger, event);
}

void TGridView::insertRow()
{
    TUnitDataSet* ds = dataset();
    // An open cell is committed before the new row is made; a refused value stops the command with
    // the editor still open.
    if (!ds || !ds->active() || !commitEditor())
        return;
    try {
        ds->insert();
    } catch (const std::exception& e) {
        report(e);
    }
}

void TGridView::appendRow()
{
    TUnitDataSet* ds = dataset();
    if (!ds || !ds->active() || !commitEditor())
        return;
    // This test comes after commitEditor(), so text just typed in the new row already counts in
    // modified(). It keeps repeated Down keys from piling up empty rows.
    if (ds->state() == TUnitDataSet::State::Insert && !ds->modified() && ds->currentRow() == ds->rowCount() - 1)
        return; // already on an untouched new last row
    try {
        ds->append();
    } catch (const std::exception& e) {
        report(e);
    }
}

void TGridView::cancelRow()
{
    TUnitDataSet* ds = dataset();
    if (!ds || !ds->active())
        return;
    try {
        ds->cancel();
    } catch (const std::exception& e) {
        report(e);
    }
}

void TGridView::cancelUntouchedNewRow()
{
    TUnitDataSet* ds = dataset();
    if (!ds || ds->state() != TUnitDataSet::State::Insert)
        return;
    // Text still in the open editor is an entry as well. It is committed first, so modified()
    // below sees it and the row is kept.
    if (!commitEditor())
        return;
    if (!ds->modified())
        cancelRow();
}

void TGridView::deleteCurrentRow()
{
    TUnitDataSet* ds = dataset();
    if (!ds || !ds->active() || ds->isEmpty() || !commitEditor())
        return;
    // The state is noted before the question, because the dataset can change while the box is
    // open.
    const bool newRow = ds->state() == TUnitDataSet::State::Insert;
    const QString question = QString::fromLatin1(kDeleteQuestion);
    const bool ok = dialogs_ ? dialogs_->confirm(question)
                             : QMessageBox::question(this, QApplication::applicationName(), question,
                                                     QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    if (!ok)
        return;
    try {
        // A new row is only dropped: no stored row goes with it.
        if (newRow) {
            // If the new row is gone by the time the user answers, nothing is done. Calling
            // remove() here instead could delete a stored row the user was not asked about.
            if (ds->state() == TUnitDataSet::State::Insert)
                ds->cancel();
        } else {
            ds->remove();
        }
    } catch (const std::exception& e) {
        report(e);
    }
}

// --- keyboard --------------------------------------------------------------

void TGridView::moveCell(bool forward)
{
    TUnitDataSet* ds = dataset();
    // Positions below are places in this list, not model columns, so the cursor follows the order
    // on screen and skips hidden columns.
    const QList<int> columns = shownColumns();
    if (!ds || !ds->active() || columns.isEmpty())
        return;
    const int rows = model_->rowCount();
    // In an empty grid, going forward starts the first row and going back does nothing.
    if (rows == 0) {
        if (forward)
            appendRow();
        return;
    }
    QModelIndex cur = currentIndex();
    if (!cur.isValid()) {
        // Without a current cell the first key just places the cursor, on the dataset's row, or on
        // row 0 when the dataset gives a negative one.
        goToCell(qMax(ds->currentRow(), 0), columns.first());
        return;
    }
    const int pos = static_cast<int>(columns.indexOf(cur.column()));
    const int row = cur.row();
    if (forward) {
        // With columns {0, 2, 1} shown, Tab goes from 2 to 1 and from 1 to column 0 of the next
        // row.
        if (pos + 1 < columns.size()) {
            goToCell(row, columns.at(pos + 1));
        } else if (row + 1 < rows) {
            goToCell(row + 1, columns.first());
        } else if (ds->state() == TUnitDataSet::State::Insert && !ds->modified()) {
            goToCell(row, columns.first());
        } else {
            appendRow();
            // The row is asked from the dataset again, as appendRow() has moved it to the new row.
            goToCell(ds->currentRow(), columns.first());
        }
    } else {
        // Going back from the first column leads to the last column of the row above; in row 0 the
        // cursor stays.
        if (pos > 0)
            goToCell(row, columns.at(pos - 1));
        else if (row > 0)
            goToCell(row - 1, columns.last());
    }
}

void TGridView::keyPressEvent(QKeyEvent* event)
{
    TUnitDataSet* ds = dataset();
    const int key = event->key();
    // Keys on the keypad carry a flag of their own; without it they compare equal to the same keys
    // elsewhere.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;

    if (key == Qt::Key_Delete && mods == Qt::ControlModifier) {
        deleteCurrentRow();
        event->accept();
        return;
    }
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (mods & Qt::ControlModifier)) {
        // Tab belongs to the cells; Ctrl+Tab is the way out of the grid.
        QWidget::focusNextPrevChild(key == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
        event->accept();
        return;
    }
    if (plainKey(event)) {
        switch (key) {
        case Qt::Key_Insert:
            if (mods == Qt::NoModifier) {
                insertRow();
                event->accept();
                return;
            }
            break;
        // Down on the last row, or in an empty grid, starts a new row. On other rows the base
        // class moves the cursor.
        case Qt::Key_Down:
            if (mods == Qt::NoModifier && ds && ds->active() &&
                (model_->rowCount() == 0 || currentIndex().row() == model_->rowCount() - 1)) {
                appendRow();
                event->accept();
                return;
            }
            break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            moveCell(key != Qt::Key_Backtab && !(key == Qt::Key_Tab && (mods & Qt::ShiftModifier)));
            event->accept();
            return;
        case Qt::Key_Escape:
            // Escape ends the search in each state. A row being edited or newly made is cancelled
            // as well; while browsing, the key goes on to the base class.
            setIncrementalSearch(QString());
            if (ds && (ds->state() == TUnitDataSet::State::Edit || ds->state() == TUnitDataSet::State::Insert)) {
                cancelRow();
                event->accept();
                return;
            }
            break;
        case Qt::Key_Backspace:
            // Shortens the search text by one character and leaves the cursor where it is. With no
            // search running, the key goes to the base class.
            if (!incSearch_.isEmpty()) {
                setIncrementalSearch(incSearch_.chopped(1));
                event->accept();
                return;
            }
            break;
        default:
            break;
        }
    }
    QTableView::keyPressEvent(event);
}

void TGridView::keyboardSearch(const QString& search)
{
    TUnitDataSet* ds = dataset();
    // Control characters are not searched for, and while a row is being edited or is new, typing
    // belongs to the cell.
    if (!ds || ds->state() != TUnitDataSet::State::Browse || search.isEmpty() || !search.at(0).isPrint())
        return;
    const int column = currentIndex().isValid() ? currentIndex().column() : -1;
    // Each character makes the text longer and searches again from the first row. With "ab" found
    // and "c" typed, "abc" is looked for; when no row matches, the grid beeps and the text stays
    // "ab". A column of -1, without a current cell, finds nothing and beeps too.
    const QString wanted = incSearch_ + search;
    const std::optional<int> row = findRowStartingWith(*model_, column, wanted);
    if (!row) {
        QApplication::beep();
        return;
    }
    // The flag spans the move, because currentChanged() would otherwise clear the text being
    // typed.
    searching_ = true;
    goToCell(*row, column);
    searching_ = false;
    setIncrementalSearch(wanted);
}

void TGridView::setIncrementalSearch(const QString& text)
{
    // The signal goes out just for a real change, so callers can clear the text on each move or
    // loss of focus without checking first.
    if (text == incSearch_)
        return;
    incSearch_ = text;
    emit incrementalSearchChanged(incSearch_);
}

void TGridView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    viewport()->update(); // the current cell shows the focus (TGridDelegate::paint)
}

void TGridView::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    // A search does not outlast the focus: typing after coming back starts a new text.
    setIncrementalSearch(QString());
    viewport()->update();
}

// --- painting --------------------------------------------------------------

void TGridView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (!showGrid())
        return;
    // Column lines go on below the last row, down to the bottom of the grid.
    const int rows = model_->rowCount();
    // With the last row at 180 and 20 pixels high, the lines run from 200 down to the bottom.
    // Without rows they start at the top, and when the rows fill the viewport nothing is added.
    const int top = rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : 0;
    const int bottom = viewport()->height();
    if (top >= bottom)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The colour is asked from the style, as the table does for its own grid lines, so the added
    // lines continue them without a break in colour.
    const QColor color = QColor::fromRgba(
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    QPainter painter(viewport());
    painter.setPen(color);
    for (int column : shownColumns()) {
        // The line lies on the last pixel of the column, where the table draws its own. Columns
        // scrolled out at either side are skipped.
        const int x = columnViewportPosition(column) + columnWidth(column) - 1;
        if (x >= 0 && x < viewport()->width())
            painter.drawLine(x, top, x, bottom);
    }
}

} // namespace qen
