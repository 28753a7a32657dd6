#include "data/dataset.h"

#include "common/errors.h"
#include "data/field_input.h"
#include "data/firebird_unit_store.h"
#include "data/transaction.h"
#include "data/unit_filter.h"

#include <algorithm>

namespace qen {

TUnitDataSet::TUnitDataSet(TConnection& connection, TTransaction& transaction, QObject* parent)
    : TUnitDataSet(std::make_unique<FirebirdUnitStore>(connection, transaction, QStringLiteral("qdmdv")), parent)
{
    // Direct: a list still open when its transaction ends closes at once, not later.
    connect(&transaction, &TTransaction::aboutToEnd, this, &TUnitDataSet::close, Qt::DirectConnection);
}

TUnitDataSet::TUnitDataSet(std::unique_ptr<UnitStore> store, QObject* parent)
    : QObject(parent), store_(std::move(store))
{
    setObjectName(name());
}

TUnitDataSet::~TUnitDataSet() = default;

// --- open / close -------------------------------------------------------

void TUnitDataSet::fail(const QString& text) const
{
    throw Error(name() + QStringLiteral(": ") + text);
}

TUnitDataSet::State TUnitDataSet::state() const
{
    using Mode = EditBuffer::Mode;
    if (!open_)
        return State::Inactive;
    return edit_.mode() == Mode::Edit ? State::Edit : edit_.mode() == Mode::Insert ? State::Insert : State::Browse;
}

void TUnitDataSet::open()
{
    if (active())
        return;
    openWith(readRows());
}

UnitRowList TUnitDataSet::readRows()
{
    disposal_.wait();
    UnitRowList read;
    read.assign(store_->readAll());
    return read;
}

void TUnitDataSet::openWith(UnitRowList read)
{
    if (active())
        return;
    replaceRows([&] {
        const QString text = rows_.filterText();
        rows_ = std::move(read);
        rows_.setFilterText(text);
        open_ = true;
        cursor_.first(rowCount());
    });
    emit stateChanged(state());
}

void TUnitDataSet::close()
{
    if (!active())
        return;
    replaceRows([&] {
        disposal_.discard(rows_.takeAll());
        edit_.end();
        store_->close();
        cursor_.clear();
        open_ = false;
    });
    emit stateChanged(state());
}

// --- rows ---------------------------------------------------------------

int TUnitDataSet::rowCount() const
{
    return edit_.shownCount(rows_);
}

void TUnitDataSet::replaceRows(const std::function<void()>& change)
{
    emit aboutToReset();
    change();
    emit reset();
    emit currentRowChanged(cursor_.row());
}

void TUnitDataSet::requireActive() const
{
    if (!active())
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TUnitDataSet::requireRows() const
{
    requireActive();
    if (isEmpty())
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
}

// --- navigation ---------------------------------------------------------

void TUnitDataSet::moveTo(int row, bool eof, bool bof, Announce announce)
{
    if (cursor_.moveTo(row, rowCount(), eof, bof) || announce == Announce::Always)
        emit currentRowChanged(cursor_.row());
}

void TUnitDataSet::setCurrentRow(int row)
{
    if (!active())
        return;
    if (row == cursor_.row() && state() != State::Browse)
        return; // staying on the row being typed keeps it open
    if (state() == State::Insert && !modified() && row > edit_.insertAt())
        --row; // the unchanged new row is about to go away
    checkBrowseMode();
    moveTo(row, false, false);
}

void TUnitDataSet::first()
{
    if (!active())
        return;
    checkBrowseMode();
    moveTo(0, isEmpty(), true);
}

void TUnitDataSet::last()
{
    if (!active())
        return;
    checkBrowseMode();
    moveTo(rowCount() - 1, true, isEmpty());
}

void TUnitDataSet::next()
{
    if (!active())
        return;
    checkBrowseMode();
    if (cursor_.next(rowCount()))
        emit currentRowChanged(cursor_.row());
}

bool TUnitDataSet::eof() const
{
    return !active() || isEmpty() || cursor_.eof();
}

bool TUnitDataSet::bof() const
{
    return !active() || isEmpty() || cursor_.bof();
}

// --- values -------------------------------------------------------------

QVariant TUnitDataSet::value(int field) const
{
    return value(cursor_.row(), field);
}

QVariant TUnitDataSet::value(int row, int field) const
{
    const UnitRow* r = edit_.shownRow(rows_, row, cursor_.row());
    if (!r || field < 0 || field >= kFieldCount)
        return {};
    return r->values[field];
}

QVariant TUnitDataSet::oldValue(int field) const
{
    if (field < 0 || field >= kFieldCount || cursor_.row() < 0 || state() == State::Insert)
        return {};
    if (state() == State::Edit)
        return edit_.stored().values[field];
    return value(field);
}

QString TUnitDataSet::displayText(int row, int field) const
{
    return unitDisplayText(field, value(row, field));
}

std::int64_t TUnitDataSet::asInt64(int field) const
{
    return fieldAsInt64(field, value(field));
}

QString TUnitDataSet::asString(int field) const
{
    return fieldAsString(field, value(field));
}

void TUnitDataSet::setValue(int field, const QVariant& value)
{
    requireActive();
    if (field < 0 || field >= kFieldCount)
        fail(QStringLiteral("Field index out of range"));
    const QVariant v = fieldValueFromInput(field, value);
    if (state() == State::Browse)
        edit();
    if (edit_.set(field, v))
        emit rowChanged(cursor_.row());
}

// --- changes ------------------------------------------------------------

void TUnitDataSet::edit()
{
    requireActive();
    if (state() != State::Browse)
        return;
    requireRows();
    edit_.beginEdit(rows_.shown(static_cast<size_t>(cursor_.row())));
    emit stateChanged(state());
}

void TUnitDataSet::insert()
{
    requireActive();
    checkBrowseMode();
    startNewRow(std::max(cursor_.row(), 0));
}

void TUnitDataSet::append()
{
    requireActive();
    checkBrowseMode();
    startNewRow(static_cast<int>(rows_.shownCount()));
}

void TUnitDataSet::startNewRow(int at)
{
    emit aboutToInsertRow(at);
    edit_.beginInsert(at);
    emit rowInserted(at);
    moveTo(at, false, false, Announce::Always);
    emit stateChanged(state());
}

void TUnitDataSet::post()
{
    if (state() != State::Edit && state() != State::Insert)
        return;
    edit_.post(*store_, rows_, static_cast<size_t>(cursor_.row()));
    emit stateChanged(state());
    emit rowChanged(cursor_.row());
}

void TUnitDataSet::cancel()
{
    if (state() == State::Edit) {
        edit_.end();
        emit stateChanged(state());
        emit rowChanged(cursor_.row());
    } else if (state() == State::Insert) {
        const int at = edit_.insertAt();
        emit aboutToRemoveRow(at);
        edit_.end();
        emit rowRemoved(at);
        moveTo(at, false, false, Announce::Always);
        emit stateChanged(state());
    }
}

void TUnitDataSet::checkBrowseMode()
{
    if (state() != State::Edit && state() != State::Insert)
        return;
    if (modified())
        post();
    else
        cancel();
}

// --- filter -------------------------------------------------------------

void TUnitDataSet::setFilterText(const QString& text)
{
    if (text == rows_.filterText())
        return;
    if (!active()) {
        rows_.setFilterText(text);
        return;
    }
    checkBrowseMode();
    const UnitRow* keep = cursor_.row() >= 0 ? &rows_.shown(static_cast<size_t>(cursor_.row())) : nullptr;
    replaceRows([&] {
        const int row = rows_.setFilterText(text, keep);
        cursor_.moveTo(row, rowCount(), isEmpty(), isEmpty());
    });
}

} // namespace qen
