/*
 * Shows the unit model in a table and keeps the view's current cell on the dataset's current row.
 * User moves pass the selection model's gate into enterRow, which commits the open editor and asks
 * the model to move; the dataset's own moves come back through followDataset, which bypasses the
 * gate. Inserting, appending and deleting commit the editor first and stop if its value is
 * refused, and exceptions from the model go to report. Typing on a browsed row extends an
 * incremental search instead of editing.
 */
#include "widgets/grid/grid_view.h"

#include "widgets/grid/cell_search.h"
#include "common/dialogs.h"
#include "widgets/grid/grid_delegate.h"
#include "widgets/grid/grid_header.h"
#include "widgets/grid/grid_selection_model.h"
#include "widgets/grid/unit_grid_model.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>

namespace qen {

namespace {

// In pixels and independent of the font, unlike the widths computed from a character count.
constexpr int kTTWidth = 43;
constexpr int kNoFieldWidth = 64; // a column without a field has no display width
constexpr int kCellMargin = 4;
const char* const kDeleteQuestion = "Delete record?";

// Shift and the keypad flag still count as plain.
bool plainKey(const QKeyEvent* e)
{
    return !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

GridView::GridView(QWidget* parent)
    : QTableView(parent), model_(new UnitGridModel(this)), delegate_(new GridDelegate(this))
{
    auto* columns = new GridHeader(Qt::Horizontal, this);
    rowHeader_ = new GridHeader(Qt::Vertical, this);
    setHorizontalHeader(columns);
    setVerticalHeader(rowHeader_);
    setModel(model_);
    selection_ = new GridSelectionModel(model_, this);
    // setModel has already given the view a selection model of its own, and setSelectionModel does
    // not delete the one it replaces. It is fetched before the exchange and deleted after it.
    QItemSelectionModel* old = selectionModel();
    setSelectionModel(selection_);
    delete old;
    selection_->setRowGate([this](int row) { return enterRow(row); });
    setItemDelegate(delegate_);
    model_->setErrorHandler([this](const std::exception& e) { report(e); });

    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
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

    connect(delegate_, &GridDelegate::moveRequested, this, &GridView::moveCell);
    connect(delegate_, &GridDelegate::deleteRowRequested, this, &GridView::deleteCurrentRow);
    // Other rows come and go (the search text changed): the chosen row stays
    // in sight, wherever the rows around it put it.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        followDataset();
        if (currentIndex().isValid())
            scrollTo(currentIndex());
    });
    connect(model_, &UnitGridModel::currentRowChanged, this, &GridView::followDataset);
    connect(model_, &UnitGridModel::rowStateChanged, this, &GridView::updateIndicator);
    connect(rowHeader_, &QHeaderView::sectionPressed, this, &GridView::chooseRow);
    connect(rowHeader_, &QHeaderView::sectionEntered, this, &GridView::chooseRow);
    applyColumnWidths();
    applyRowHeight();
}

GridView::~GridView()
{
    // The gate captures this view. The selection model is a child that outlives this destructor's
    // body, so the gate is removed before the members it uses are gone.
    selection_->setRowGate({});
}

void GridView::report(const std::exception& e)
{
    if (report_)
        report_(e);
    else
        QMessageBox::critical(this, QApplication::applicationName(), QString::fromUtf8(e.what()));
}

// Logical column numbers in the order seen on screen, since the user can drag columns. With column
// 2 dragged to the front and column 1 hidden, columns 0 to 2 give 2, 0. Tab order and the choice
// of the first cell rest on this list.
QList<int> GridView::shownColumns() const
{
    QList<int> out;
    const QHeaderView* h = horizontalHeader();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (!h->isSectionHidden(logical))
            out << logical;
    }
    return out;
}

void GridView::applyColumnWidths()
{
    const QFontMetrics fm(font());
    for (int c = 0; c < UnitGridModel::kColumnCount; ++c) {
        setColumnHidden(c, UnitGridModel::columnHidden(c));
        const int characters = UnitGridModel::columnDisplayWidth(c);
        int width = kNoFieldWidth;
        if (c == UnitGridModel::ColTT)
            width = kTTWidth;
        else if (characters > 0)
            width = characters * fm.horizontalAdvance(QLatin1Char('0')) + kCellMargin;
        // A column is at least as wide as its title. Ten characters at 7 pixels give 74, but a
        // title 80 pixels wide with a margin on both sides raises that to 88. The fixed-width
        // column is exempt.
        if (c != UnitGridModel::ColTT)
            width = qMax(width, fm.horizontalAdvance(UnitGridModel::columnTitle(c)) + 2 * kCellMargin);
        setColumnWidth(c, width);
    }
}

void GridView::applyRowHeight()
{
    // One line of the grid's font and a small margin: the rows fit their text.
    const int height = fontMetrics().height() + kCellMargin;
    // qMin can lower the minimum but not raise it, so a small font may make rows lower than the
    // style's usual minimum.
    verticalHeader()->setMinimumSectionSize(qMin(height, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(height);
    horizontalHeader()->setFixedHeight(height + 2);
}

void GridView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    // Widths and heights are derived from font metrics and go stale with a new font. Widths the
    // user dragged are recomputed as well.
    if (event->type() == QEvent::FontChange) {
        applyColumnWidths();
        applyRowHeight();
    }
}

// --- following the dataset -------------------------------------------------

void GridView::followDataset()
{
    const int row = model_->currentRow();
    // Without a valid dataset row the view's current cell is left alone and just the marker is
    // brought up to date.
    if (row < 0 || row >= model_->rowCount()) {
        updateIndicator();
        return;
    }
    // Keeps the user's column if it is still shown. An invalid current index has column -1, which
    // is never in the list, so the first shown column is taken.
    int column = currentIndex().column();
    const QList<int> shown = shownColumns();
    if (!shown.contains(column))
        column = shown.isEmpty() ? 0 : shown.first();
    const QModelIndex target = model_->index(row, column);
    if (target != currentIndex()) {
        // The call below already avoids the gate; the flag also makes enterRow let through any
        // gated move that this change sets off.
        following_ = true;
        selection_->setCurrentIndexUnchecked(target, QItemSelectionModel::ClearAndSelect);
        following_ = false;
    }
    updateIndicator();
}

void GridView::updateIndicator()
{
    using RowState = UnitGridModel::RowState;
    GridHeader::Marker marker = GridHeader::Marker::None;
    switch (model_->rowState()) {
    case RowState::Browse: marker = GridHeader::Marker::Browse; break;
    case RowState::Edit: marker = GridHeader::Marker::Edit; break;
    case RowState::Insert: marker = GridHeader::Marker::Insert; break;
    case RowState::None: break;
    }
    // The row comes from the model, not from the view's current index, so the marker stays with
    // the dataset's row.
    rowHeader_->setIndicator(model_->currentRow(), marker);
}

void GridView::chooseRow(int row)
{
    const QList<int> shown = shownColumns();
    if (row < 0 || row >= model_->rowCount() || shown.isEmpty())
        return;
    // The press has already put the focus in the grid, as on a cell.
    goToCell(row, shown.first());
}

// The gate's answer to a move the user asked for. Moves that follow the dataset, happen while the
// model changes its rows, or stay on its current row pass unasked, since there is nothing to
// leave.
int GridView::enterRow(int row)
{
    if (following_ || model_->changingRows() || !model_->opened() || row == model_->currentRow())
        return row;
    // The typed text has to reach the row before the row is left; a refused value keeps both
    // editor and cursor in place.
    if (!commitEditor())
        return -1;
    try {
        model_->moveToRow(row);
    } catch (const std::exception& e) {
        report(e);
        // The failed move may have left the dataset on another row than the view shows, so the
        // view is realigned before the move is refused.
        followDataset();
        return -1;
    }
    // Leaving a row can renumber the others: if a row above the target is dropped, a request for
    // row 8 ends on row 7, and the caller must use that number.
    return model_->currentRow();
}

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // A move made by hand ends the search. keyboardSearch sets searching_ around its own move so
    // that the text collected so far survives.
    if (!searching_ && (current.row() != previous.row() || current.column() != previous.column()))
        setIncrementalSearch(QString());
    updateIndicator();
}

// Goes through the gate, so the cell reached may differ from the one asked for. False covers an
// invalid cell, a refused move and a landing on another row; the view scrolls to wherever the
// cursor really is.
bool GridView::goToCell(int row, int column)
{
    const QModelIndex target = model_->index(row, column);
    if (!target.isValid())
        return false;
    selection_->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    scrollTo(currentIndex());
    return currentIndex() == target;
}

// --- editing ---------------------------------------------------------------

bool GridView::commitEditor()
{
    // True means that no editor stands in the way any more. commitData ends in the delegate's
    // setModelData, whose result is read from lastCommitTaken; committing does not close the
    // editor, so that is done separately.
    QWidget* editor = delegate_->openEditor();
    if (!editor)
        return true;
    commitData(editor);
    if (!delegate_->lastCommitTaken())
        return false;
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

bool GridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // On false the base class's key handling passes the typed text to keyboardSearch. Double click
    // and the edit key are other triggers and open the editor in any row state.
    if (trigger == AnyKeyPressed && model_->rowState() == UnitGridModel::RowState::Browse && event &&
        event->type() == QEvent::KeyPress) {
        // A browsed row: typing is an incremental search (keyboardSearch), not an edit.
        return false;
    }
    return QTableView::edit(index, trigger, event);
}

void GridView::insertRow()
{
    if (!model_->opened() || !commitEditor())
        return;
    try {
        model_->startRowBefore();
    } catch (const std::exception& e) {
        report(e);
    }
}

void GridView::appendRow()
{
    if (!model_->opened() || !commitEditor())
        return;
    // Without this test, repeated Down or Tab on the last row would ask for one empty row after
    // another.
    if (model_->rowState() == UnitGridModel::RowState::Insert && !model_->rowModified() &&
        model_->currentRow() == model_->rowCount() - 1)
        return; // already on an untouched new last row
    try {
        model_->startRowAtEnd();
    } catch (const std::exception& e) {
        report(e);
    }
}

void GridView::cancelRow()
{
    // Unlike the other row commands this does not commit the editor first, since the row's changes
    // are being given up.
    if (!model_->opened())
        return;
    try {
        model_->cancelRowEdit();
    } catch (const std::exception& e) {
        report(e);
    }
}

void GridView::cancelUntouchedNewRow()
{
    if (model_->rowState() != UnitGridModel::RowState::Insert)
        return;
    // Committing first makes text still in the editor count: a name half typed into a new row
    // marks it modified, and the row is kept.
    if (!commitEditor())
        return;
    if (!model_->rowModified())
        cancelRow();
}

void GridView::deleteCurrentRow()
{
    if (!model_->opened() || model_->rowCount() == 0 || !commitEditor())
        return;
    // Noted before the question is asked, because the dialog runs an event loop in which the row's
    // state can change. The state is tested again afterwards, so a new row that has meanwhile left
    // the insert state is neither cancelled nor deleted as a stored one.
    const bool newRow = model_->rowState() == UnitGridModel::RowState::Insert;
    const QString question = QString::fromLatin1(kDeleteQuestion);
    const bool ok = dialogs_ ? dialogs_->confirm(question)
                             : QMessageBox::question(this, QApplication::applicationName(), question,
                                                     QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    if (!ok)
        return;
    try {
        // A new row is only dropped: no stored row goes with it.
        if (newRow) {
            if (model_->rowState() == UnitGridModel::RowState::Insert)
                model_->cancelRowEdit();
        } else {
            model_->removeCurrentRow();
        }
    } catch (const std::exception& e) {
        report(e);
    }
}

// --- keyboard --------------------------------------------------------------

void GridView::moveCell(bool forward)
{
    const QList<int> columns = shownColumns();
    if (!model_->opened() || columns.isEmpty())
        return;
    const int rows = model_->rowCount();
    // In an empty grid a forward move starts the first row; a backward move has nowhere to go.
    if (rows == 0) {
        if (forward)
            appendRow();
        return;
    }
    QModelIndex cur = currentIndex();
    // With no current cell the move just enters the grid; qMax turns a missing dataset row, -1,
    // into row 0.
    if (!cur.isValid()) {
        goToCell(qMax(model_->currentRow(), 0), columns.first());
        return;
    }
    // A current column that is not shown gives -1, so a forward move goes to the first shown
    // column.
    const int pos = static_cast<int>(columns.indexOf(cur.column()));
    const int row = cur.row();
    if (forward) {
        if (pos + 1 < columns.size()) {
            goToCell(row, columns.at(pos + 1));
        } else if (row + 1 < rows) {
            // Past the last shown column the move continues in the next row. On the last row an
            // untouched new row wraps to its own first cell, and any other row gets a new one
            // after it.
            goToCell(row + 1, columns.first());
        } else if (model_->rowState() == UnitGridModel::RowState::Insert && !model_->rowModified()) {
            goToCell(row, columns.first());
        } else {
            appendRow();
            // The row number is read after appending, when the new row is the model's current one.
            goToCell(model_->currentRow(), columns.first());
        }
    } else {
        if (pos > 0)
            goToCell(row, columns.at(pos - 1));
        else if (row > 0)
            goToCell(row - 1, columns.last());
    }
}

void GridView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Keys from the keypad are treated like their counterparts on the main block.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;

    // Reached when the grid itself has the focus; inside an open editor the delegate catches the
    // same keys and asks for the deletion by signal.
    if (key == Qt::Key_Delete && mods == Qt::ControlModifier) {
        deleteCurrentRow();
        event->accept();
        return;
    }
    // QWidget's version is called by name because the item view's override, with tab navigation
    // on, would turn the request into another Tab press for the cells.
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
        case Qt::Key_Down:
            // Down on the last row, or in an empty grid, appends a row; elsewhere it falls through
            // to the normal cursor movement.
            if (mods == Qt::NoModifier && model_->opened() &&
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
            // Escape ends the search in any row state, and additionally cancels the row when it is
            // being edited or inserted.
            setIncrementalSearch(QString());
            if (model_->rowState() == UnitGridModel::RowState::Edit ||
                model_->rowState() == UnitGridModel::RowState::Insert) {
                cancelRow();
                event->accept();
                return;
            }
            break;
        case Qt::Key_Backspace:
            // Shortens the search text without moving: after "ab" the cursor stays on its row and
            // the next letter is searched together with "a". With no text the key goes to the base
            // class.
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

void GridView::keyboardSearch(const QString& search)
{
    if (model_->rowState() != UnitGridModel::RowState::Browse || search.isEmpty() || !search.at(0).isPrint())
        return;
    const int column = currentIndex().isValid() ? currentIndex().column() : -1;
    // Each key extends the text: "a" followed by "b" looks for "ab". If no row matches, the old
    // text and the cursor stay, so one wrong letter does not end the search.
    const QString wanted = incSearch_ + search;
    const std::optional<int> row = findRowStartingWith(*model_, column, wanted);
    if (!row) {
        QApplication::beep();
        return;
    }
    searching_ = true;
    goToCell(*row, column);
    searching_ = false;
    // Stored after the move, so listeners hear of the longer text when the cursor is already on
    // the match.
    setIncrementalSearch(wanted);
}

void GridView::setIncrementalSearch(const QString& text)
{
    // The signal is sent for real changes alone, so callers may clear the text freely.
    if (text == incSearch_)
        return;
    incSearch_ = text;
    emit incrementalSearchChanged(incSearch_);
}

void GridView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    viewport()->update(); // the current cell shows the focus (GridDelegate::paint)
}

void GridView::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    // Opening a cell editor also takes the focus from the grid, which ends the search too.
    setIncrementalSearch(QString());
    viewport()->update();
}

// --- painting --------------------------------------------------------------

void GridView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (!showGrid())
        return;
    // Column lines go on below the last row, down to the bottom of the grid.
    const int rows = model_->rowCount();
    // The lines start at the last row's lower edge, or at the top without rows: a last row at 180
    // with height 20 gives 200. When the rows reach the bottom of the viewport nothing is left to
    // draw.
    const int top = rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : 0;
    const int bottom = viewport()->height();
    if (top >= bottom)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor color = QColor::fromRgba(
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    QPainter painter(viewport());
    painter.setPen(color);
    for (int column : shownColumns()) {
        // The last pixel of the column, to continue the line the table draws in its rows: a column
        // at 50 with width 60 gives 109. Columns scrolled out of sight are skipped.
        const int x = columnViewportPosition(column) + columnWidth(column) - 1;
        if (x >= 0 && x < viewport()->width())
            painter.drawLine(x, top, x, bottom);
    }
}

} // namespace qen
