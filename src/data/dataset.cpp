/*
 * Keeps the unit rows in memory and lets a caller walk, filter, edit and delete them like a
 * database cursor. rows_ holds the stored rows and shown_ the iterators of those on view; the row
 * being typed lives in buffer_ and enters rows_ through post(), once the store has accepted it.
 * Moves and filter changes go through checkBrowseMode(), which posts a changed row and drops an
 * untouched one. Deletion has three steps: a plan that is checked in full, the statements by TT,
 * and the update of the list to match what was done.
 */
#include "dataset.h"

#include "errors.h"
#include "firebird_unit_store.h"
#include "transaction.h"
#include "unit_filter.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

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

void TUnitDataSet::open()
{
    if (active())
        return;
    openWith(readRows());
}

// Only asks the store and leaves the list and its signals alone, so the reading and openWith() can
// run as separate steps.
std::vector<UnitRow> TUnitDataSet::readRows()
{
    return store_->readAll();
}

void TUnitDataSet::openWith(std::vector<UnitRow> read)
{
    // On a list that is already open the rows just read are discarded.
    if (active())
        return;
    emit aboutToReset();
    rows_.clear();
    for (UnitRow& row : read)
        rows_.push_back(std::move(row));
    // The members are set directly, not through moveTo() and setState(), so that listeners hear of
    // the new list only once all of it is in place.
    modified_ = false;
    insertAt_ = -1;
    state_ = State::Browse;
    rebuildShown();
    // Without shown rows current_ is -1 and both ends are reached at once, so a loop that runs
    // until eof() does not start.
    current_ = shown_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = shown_.empty();
    emit reset();
    emit currentRowChanged(current_);
    emit stateChanged(state_);
}

void TUnitDataSet::close()
{
    if (!active())
        return;
    emit aboutToReset();
    rows_.clear();
    shown_.clear();
    // A row still being typed is lost here, not posted: close() does not go through
    // checkBrowseMode().
    buffer_ = UnitRow();
    store_->close();
    // filter_ is left as it is and applies again at the next open.
    modified_ = false;
    insertAt_ = -1;
    current_ = -1;
    eof_ = bof_ = true;
    state_ = State::Inactive;
    emit reset();
    emit currentRowChanged(current_);
    emit stateChanged(state_);
}

// --- rows ---------------------------------------------------------------

int TUnitDataSet::rowCount() const
{
    // While inserting, the row in buffer_ counts too, although shown_ does not hold it yet.
    return static_cast<int>(shown_.size()) + (state_ == State::Insert ? 1 : 0);
}

const UnitRow* TUnitDataSet::shownRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    // Maps a row on view to its source. With insertAt_ = 2, rows 0 and 1 are shown_[0] and
    // shown_[1], row 2 is buffer_, and row 3 is shown_[2].
    if (state_ == State::Insert) {
        if (row == insertAt_)
            return &buffer_;
        if (row > insertAt_)
            --row;
    } else if (state_ == State::Edit && row == current_) {
        return &buffer_;
    }
    return &*shown_[static_cast<size_t>(row)];
}

const UnitRow& TUnitDataSet::currentValues() const
{
    // Stands in when there is no current row, so that the returned reference stays valid and its
    // fields read as null.
    static const UnitRow none;
    const UnitRow* r = shownRow(current_);
    return r ? *r : none;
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

// Keeps the order of rows_. Row numbers change their meaning here, so the caller has to set
// current_ anew.
void TUnitDataSet::rebuildShown()
{
    shown_.clear();
    for (auto it = rows_.begin(); it != rows_.end(); ++it) {
        if (unitRowPasses(*it, filter_))
            shown_.push_back(it);
    }
}

void TUnitDataSet::setState(State state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit stateChanged(state_);
}

// --- navigation ---------------------------------------------------------

void TUnitDataSet::moveTo(int row, bool eof, bool bof)
{
    // The row is brought into range, so 9 in a list of 5 becomes 4. The end flags are taken over
    // even when the row stays the same, but currentRowChanged is sent only for a different number.
    const int count = rowCount();
    if (count == 0) {
        row = -1;
        eof = bof = true;
    } else {
        row = std::clamp(row, 0, count - 1);
    }
    eof_ = eof;
    bof_ = bof;
    if (row != current_) {
        current_ = row;
        emit currentRowChanged(current_);
    }
}

void TUnitDataSet::setCurrentRow(int row)
{
    if (!active())
        return;
    if (row == current_ && state_ != State::Browse)
        return; // staying on the row being typed keeps it open
    // With the new row at 2, a request for row 4 means the row that will be number 3. A modified
    // new row is posted instead and keeps its place, so the number stands.
    if (state_ == State::Insert && !modified_ && row > insertAt_)
        --row; // the unchanged new row is about to go away
    // If posting throws, the move does not take place and the row stays open with what was typed.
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
    // On the last row the cursor stays and only eof_ is set. In a list of 3 starting at row 0, two
    // calls reach row 2 and the third ends a loop on eof().
    if (current_ + 1 < rowCount())
        moveTo(current_ + 1, false, false);
    else
        moveTo(current_, true, isEmpty());
}

bool TUnitDataSet::eof() const
{
    return !active() || isEmpty() || eof_;
}

bool TUnitDataSet::bof() const
{
    return !active() || isEmpty() || bof_;
}

// --- values -------------------------------------------------------------

QVariant TUnitDataSet::value(int field) const
{
    return value(current_, field);
}

QVariant TUnitDataSet::value(int row, int field) const
{
    const UnitRow* r = shownRow(row);
    if (!r || field < 0 || field >= kFieldCount)
        return {};
    return r->values[field];
}

QVariant TUnitDataSet::oldValue(int field) const
{
    if (field < 0 || field >= kFieldCount || current_ < 0)
        return {};
    if (state_ == State::Insert)
        return {};
    // While editing, the stored row still has the values from before; buffer_ has the new ones.
    if (state_ == State::Edit)
        return shown_[static_cast<size_t>(current_)]->values[field];
    return currentValues().values[field];
}

QString TUnitDataSet::displayText(int row, int field) const
{
    return unitDisplayText(field, value(row, field));
}

std::int64_t TUnitDataSet::asInt64(int field) const
{
    const QVariant v = value(field);
    if (!v.isValid())
        throw Error(QStringLiteral("Could not convert variant of type (Null) into type (Int64)"));
    if (field == TT)
        return v.toLongLong();
    bool ok = false;
    // Blanks around the number are accepted, anything else is not: " 12 " gives 12, while "12a"
    // and an empty text throw.
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    if (!ok)
        throw Error(QStringLiteral("Could not convert variant of type (UnicodeString) into type (Int64)"));
    return n;
}

QString TUnitDataSet::asString(int field) const
{
    const QVariant v = value(field);
    if (!v.isValid())
        return {};
    switch (field) {
    case TT: return QString::number(v.toLongLong());
    // Gives an empty text even when the field holds something; value() returns the content itself.
    case DULIEU: return {};
    default: return v.toString();
    }
}

void TUnitDataSet::setValue(int field, const QVariant& value)
{
    requireActive();
    if (field < 0 || field >= kFieldCount)
        fail(QStringLiteral("Field index out of range"));
    if (field == DULIEU)
        throw Error(QStringLiteral("Trường DULIEU không sửa được trong danh sách"));

    // Stays invalid, which means null, for a null value and for a TT text that is empty or blank.
    // All checks come before edit(), so a refused value neither opens the row nor changes buffer_.
    QVariant v;
    if (field == TT) {
        if (value.isValid() && !value.isNull()) {
            bool ok = false;
            qint64 n = 0;
            if (value.typeId() == QMetaType::QString) {
                const QString text = value.toString().trimmed();
                if (!text.isEmpty()) {
                    n = text.toLongLong(&ok);
                    if (!ok)
                        throw Error(QStringLiteral("'%1' không phải là số nguyên hợp lệ cho trường TT")
                                        .arg(value.toString()));
                    v = QVariant::fromValue<qint64>(n);
                }
            } else {
                n = value.toLongLong(&ok);
                if (!ok)
                    throw Error(QStringLiteral("'%1' không phải là số nguyên hợp lệ cho trường TT")
                                    .arg(value.toString()));
                v = QVariant::fromValue<qint64>(n);
            }
        }
    } else if (value.isValid() && !value.isNull()) {
        const QString text = value.toString();
        // Counts whole code points: a character outside the basic plane takes two UTF-16 units in
        // a QString but counts as one here.
        const qsizetype chars = text.toUcs4().size();
        if (chars > fieldMaxLength(field))
            throw Error(QStringLiteral("%1 dài tối đa %2 ký tự, giá trị nhập có %3 ký tự")
                            .arg(fieldName(field))
                            .arg(fieldMaxLength(field))
                            .arg(chars));
        v = text;
    }

    if (state_ == State::Browse)
        edit();
    // Writing the value already there leaves modified_ alone, so an otherwise untouched row is
    // cancelled on leaving and no statement is run. Validity is compared as well, to keep null
    // apart from an empty value.
    if (buffer_.values[field] == v && buffer_.values[field].isValid() == v.isValid())
        return;
    buffer_.values[field] = v;
    modified_ = true;
    emit rowChanged(current_);
}

// --- changes ------------------------------------------------------------

void TUnitDataSet::edit()
{
    requireActive();
    if (state_ != State::Browse)
        return;
    requireRows();
    // Works on a copy. The row in rows_ keeps the old values, which oldValue(), cancel() and the
    // update in post() depend on.
    buffer_ = *shown_[static_cast<size_t>(current_)];
    modified_ = false;
    setState(State::Edit);
}

void TUnitDataSet::insert()
{
    requireActive();
    checkBrowseMode();
    // The new row goes above the current one, or to 0 in an empty list, where current_ is -1.
    const int at = current_ < 0 ? 0 : current_;
    emit aboutToInsertRow(at);
    buffer_ = UnitRow();
    modified_ = false;
    insertAt_ = at;
    // Set directly, since rowCount() has to grow between aboutToInsertRow and rowInserted, while
    // stateChanged waits until current_ is on the new row.
    state_ = State::Insert;
    emit rowInserted(at);
    // The new row takes the number of the row it pushes down, so moveTo() would otherwise see no
    // change and send nothing.
    current_ = -2; // forces the change signal below
    moveTo(at, false, false);
    emit stateChanged(state_);
}

void TUnitDataSet::append()
{
    requireActive();
    checkBrowseMode();
    // Taken after checkBrowseMode(), which may have posted a new row and made shown_ longer.
    const int at = static_cast<int>(shown_.size());
    emit aboutToInsertRow(at);
    buffer_ = UnitRow();
    modified_ = false;
    insertAt_ = at;
    state_ = State::Insert;
    emit rowInserted(at);
    current_ = -2;
    moveTo(at, false, false);
    emit stateChanged(state_);
}

void TUnitDataSet::post()
{
    if (state_ != State::Edit && state_ != State::Insert)
        return;
    if (!buffer_.values[TT].isValid())
        throw Error(QStringLiteral("Field 'TT' must have a value"));

    if (state_ == State::Edit) {
        auto stored = shown_[static_cast<size_t>(current_)];
        // The stored TT counts, not the one typed: changing 5 to 7 is refused while another row
        // holds 5, even one hidden by the filter.
        if (const int twins = static_cast<int>(reachedBesides({&*stored}).size()))
            throw Error(QStringLiteral("Không lưu được thay đổi: còn %1 dòng khác cùng TT = %2 với dòng này, lệnh sửa "
                                       "theo TT sẽ sửa cả các dòng đó. Chưa có gì thay đổi; nhấn Esc để bỏ sửa.")
                            .arg(twins)
                            .arg(stored->values[TT].toLongLong()));
        // The store goes first. If it throws, the list is unchanged and the row stays in Edit with
        // the typed values.
        store_->update(buffer_, *stored);
        *stored = buffer_;
        modified_ = false;
        setState(State::Browse);
        emit rowChanged(current_);
        return;
    }

    // As with an update, a refusal by the store leaves the row open in Insert and rows_ untouched.
    store_->insert(buffer_);
    // In list order the new row goes before the shown row it was typed above.
    const size_t at = static_cast<size_t>(insertAt_);
    // With A, B, C in rows_ and B hidden, a row typed above C (at = 1) goes before C and gives A,
    // B, new, C. Typed below the last shown row, it goes to the end of rows_.
    auto before = at < shown_.size() ? shown_[at] : rows_.end();
    auto it = rows_.insert(before, buffer_);
    // The filter is not asked, so a row just posted stays in view even if it does not match, until
    // the filter text changes or the list is reopened.
    shown_.insert(shown_.begin() + static_cast<std::ptrdiff_t>(at), it);
    // The row count stays the same, as the row counted for Insert is now one of shown_. That is
    // why rowChanged is enough here.
    insertAt_ = -1;
    modified_ = false;
    setState(State::Browse);
    emit rowChanged(current_);
}

void TUnitDataSet::cancel()
{
    if (state_ == State::Edit) {
        buffer_ = UnitRow();
        modified_ = false;
        setState(State::Browse);
        emit rowChanged(current_);
    } else if (state_ == State::Insert) {
        const int at = insertAt_;
        emit aboutToRemoveRow(at);
        buffer_ = UnitRow();
        modified_ = false;
        insertAt_ = -1;
        state_ = State::Browse;
        emit rowRemoved(at);
        current_ = -2;
        // Lands on the row the new one was typed above. After an append to 5 rows, at is 5 and
        // moveTo() brings it to 4.
        moveTo(at, false, false);
        emit stateChanged(state_);
    }
}

// Callers run this before they use row numbers, since it can add or take away a row. An exception
// from post() passes through and stops the caller's own step.
void TUnitDataSet::checkBrowseMode()
{
    if (state_ != State::Edit && state_ != State::Insert)
        return;
    if (modified_)
        post();
    else
        cancel();
}

void TUnitDataSet::remove()
{
    RowRemoval plan = planRemovalOfCurrent();
    if (plan.empty())
        return;
    try {
        runRemoval(plan, {});
    } catch (...) {
        // Needed on failure too: it makes the row that could not be deleted the current one.
        finishRemoval(plan);
        throw;
    }
    finishRemoval(plan);
}

RowRemoval TUnitDataSet::planRemovalOfCurrent()
{
    requireActive();
    // A new row is not in the store yet, so deleting it only means dropping it; the empty plan
    // tells remove() that nothing is left to do.
    if (state_ == State::Insert) {
        cancel();
        return {};
    }
    requireRows();
    if (state_ == State::Edit)
        cancel();

    const UnitRow& stored = *shown_[static_cast<size_t>(current_)];
    if (const size_t twins = reachedBesides({&stored}).size())
        throw Error(QStringLiteral("Không xóa được đơn vị TT = %1: còn %2 dòng khác cùng TT, lệnh xóa theo TT sẽ xóa "
                                   "cả các dòng đó. Chưa xóa đơn vị nào.")
                        .arg(stored.values[TT].toLongLong())
                        .arg(twins));
    return planRemoval({current_}, RowRemoval::Landing::Current);
}

// Finds the rows a statement by TT would hit beyond those meant. It searches rows_, so hidden rows
// count, and tells rows apart by address: the pointers in meant must point into rows_, not at
// copies. Rows without TT are left out on both sides.
std::vector<const UnitRow*> TUnitDataSet::reachedBesides(const std::vector<const UnitRow*>& meant) const
{
    std::unordered_set<qint64> tts;
    const std::unordered_set<const UnitRow*> given(meant.begin(), meant.end());
    for (const UnitRow* row : meant) {
        if (row->values[TT].isValid())
            tts.insert(row->values[TT].toLongLong());
    }
    std::vector<const UnitRow*> reached;
    for (const UnitRow& row : rows_) {
        const QVariant& tt = row.values[TT];
        if (tt.isValid() && tts.count(tt.toLongLong()) && !given.count(&row))
            reached.push_back(&row);
    }
    return reached;
}

int TUnitDataSet::removeRows(const std::vector<int>& rows, const std::function<bool(int)>& goOn)
{
    // Rows deleted before a stop or an error stay deleted; finishRemoval() takes exactly those out
    // of the list, and the result counts them.
    RowRemoval plan = planRemoval(rows, RowRemoval::Landing::First);
    try {
        runRemoval(plan, goOn);
    } catch (...) {
        finishRemoval(plan);
        throw;
    }
    finishRemoval(plan);
    return plan.rowsDone();
}

int TUnitDataSet::removeRowsAtOnce(const std::vector<int>& rows)
{
    RowRemoval plan = planRemoval(rows, RowRemoval::Landing::First);
    runRemovalAtOnce(plan); // nothing changed when it throws, in the file or in the list
    finishRemoval(plan);
    return plan.rowsDone();
}

RowRemoval TUnitDataSet::planRemoval(const std::vector<int>& rows, RowRemoval::Landing landing) const
{
    requireActive();
    if (state_ != State::Browse)
        fail(QStringLiteral("Cannot delete rows while a row is being edited"));
    const size_t shown = shown_.size();
    // Marking the rows removes duplicates and restores list order: {4, 1, 4} becomes rows 1 and 4.
    std::vector<char> chosen(shown, 0);
    for (int r : rows) {
        if (r < 0 || static_cast<size_t>(r) >= shown)
            fail(QStringLiteral("Row index out of range"));
        chosen[static_cast<size_t>(r)] = 1;
    }

    // One statement per TT, in list order; each must reach exactly its rows.
    RowRemoval plan;
    plan.landing = landing;
    plan.currentBefore = current_;
    std::unordered_map<qint64, size_t> groupOf;
    std::vector<const UnitRow*> meant;
    meant.reserve(rows.size());
    for (size_t r = 0; r < shown; ++r) {
        if (!chosen[r])
            continue;
        const UnitRow& row = *shown_[r];
        const QVariant& tt = row.values[TT];
        if (!tt.isValid())
            throw Error(QStringLiteral("Không xóa được dòng thứ %1: dòng không có TT nên lệnh xóa theo TT không tìm "
                                       "được nó. Chưa xóa đơn vị nào.")
                            .arg(r + 1));
        // Rows sharing a TT form one group, as one statement deletes them together. Chosen rows 0,
        // 2 and 3 with TT 7, 9 and 7 give the groups {0, 3} and {2}.
        auto [it, added] = groupOf.try_emplace(tt.toLongLong(), plan.groups.size());
        if (added)
            plan.groups.push_back({&row, {}});
        plan.groups[it->second].rows.push_back(r);
        meant.push_back(&row);
    }
    const std::vector<const UnitRow*> reached = reachedBesides(meant);
    if (!reached.empty()) {
        const UnitRow& row = *reached.front();
        // Only the first such row is named, and the text tells the operator whether it is in view
        // but not chosen or hidden by the filter.
        const bool visible = std::any_of(shown_.begin(), shown_.end(), [&](auto it) { return &*it == &row; });
        const QString where = visible ? QStringLiteral("không nằm trong số cần xóa")
                                      : QStringLiteral("đang bị ẩn bởi chuỗi tìm kiếm");
        throw Error(QStringLiteral("Không xóa được: đơn vị TT = %1 (\"%2\") %3 nhưng có cùng TT với một đơn vị cần "
                                   "xóa, lệnh xóa theo TT sẽ xóa cả nó. Chưa xóa đơn vị nào.")
                        .arg(row.values[TT].toLongLong())
                        .arg(row.values[TEN_CQ1].toString(), where));
    }
    return plan;
}

void TUnitDataSet::runRemoval(RowRemoval& plan, const std::function<bool(int)>& goOn)
{
    // goOn is asked once before the first statement, so a stop requested by then deletes nothing.
    if (plan.empty() || (goOn && !goOn(0)))
        return;
    // Counted as it goes: summing the groups done at each step would cost each
    // row what the list holds.
    int done = plan.rowsDone();
    // The progress is kept in the plan, so that after an exception groupsDone is both the number
    // of groups deleted and the index of the one that failed.
    for (; plan.groupsDone < plan.groups.size(); ++plan.groupsDone) {
        const RowRemoval::Group& g = plan.groups[plan.groupsDone];
        try {
            store_->remove(*g.first, g.rows.size());
        } catch (...) {
            plan.failed = true;
            throw;
        }
        done += static_cast<int>(g.rows.size());
        // After the last group goOn is not asked, as there is nothing left to stop.
        const bool last = plan.groupsDone + 1 == plan.groups.size();
        if (goOn && !last && !goOn(done)) {
            // break skips the loop's own increment; without this line the group just deleted would
            // stay in the list.
            ++plan.groupsDone;
            break;
        }
    }
}

void TUnitDataSet::runRemovalAtOnce(RowRemoval& plan)
{
    if (plan.empty())
        return;
    store_->holdCommits();
    try {
        for (const RowRemoval::Group& g : plan.groups)
            store_->remove(*g.first, g.rows.size());
        store_->commitHeld();
    } catch (...) {
        store_->rollbackHeld();
        throw;
    }
    // Set only after the commit. Until then the plan counts no group as done, which matches the
    // rollback.
    plan.groupsDone = plan.groups.size();
}

void TUnitDataSet::finishRemoval(const RowRemoval& plan)
{
    if (plan.groupsDone == 0) {
        // Nothing left the list: at most the row that failed becomes current.
        if (plan.failed)
            moveTo(static_cast<int>(plan.groups.front().rows.front()), false, false);
        return;
    }
    const size_t shown = shown_.size();
    std::vector<char> gone(shown, 0);
    for (size_t i = 0; i < plan.groupsDone && i < plan.groups.size(); ++i)
        for (size_t r : plan.groups[i].rows)
            gone[r] = 1;
    const UnitRow* failed = plan.failed ? plan.groups[plan.groupsDone].first : nullptr;

    // One row gone, as "3.2" or Ctrl+Delete do it: the view keeps its place.
    if (!failed && plan.rowsDone() == 1 && plan.landing == RowRemoval::Landing::Current) {
        const int row = static_cast<int>(plan.groups.front().rows.front());
        // Copied before shown_ loses the entry, because rows_ still needs it for its own erase.
        auto stored = shown_[static_cast<size_t>(row)];
        emit aboutToRemoveRow(row);
        shown_.erase(shown_.begin() + row);
        rows_.erase(stored);
        emit rowRemoved(row);
        const int count = rowCount();
        // The number may stay the same while another row moves up into it, so the change signal is
        // forced.
        current_ = -2;
        // With row 4 current, deleting row 2 lands on 3, the same row as before; deleting row 4
        // stays on 4, the row that followed. If there was none, the last row becomes current and
        // eof_ is set.
        const int landing = row < plan.currentBefore ? plan.currentBefore - 1 : plan.currentBefore;
        if (landing < count)
            moveTo(landing, false, false);
        else
            moveTo(count - 1, true, count == 0);
        return;
    }

    emit aboutToReset();
    size_t kept = 0;
    int failedAt = -1;
    int landingAt = -1;
    for (size_t r = 0; r < shown; ++r) {
        if (gone[r]) {
            rows_.erase(shown_[r]);
            continue;
        }
        if (&*shown_[r] == failed)
            failedAt = static_cast<int>(kept);
        // The first kept row at or after the old current one. With 5 rows, current 2, and 2 and 3
        // gone, old row 4 is found and lands at 2.
        if (landingAt < 0 && static_cast<int>(r) >= plan.currentBefore)
            landingAt = static_cast<int>(kept);
        // Closes the gaps in place; kept is at most r, so no entry is overwritten before it is
        // read.
        shown_[kept++] = shown_[r];
    }
    shown_.resize(kept);
    int row = 0;
    // A row that failed takes precedence, so the operator sees where the deletion stopped.
    // Otherwise Landing::Current keeps the place, or takes the last row if nothing follows, and
    // Landing::First goes to row 0.
    if (failedAt >= 0)
        row = failedAt;
    else if (plan.landing == RowRemoval::Landing::Current)
        row = landingAt >= 0 ? landingAt : static_cast<int>(kept) - 1;
    current_ = shown_.empty() ? -1 : std::max(row, 0);
    bof_ = current_ <= 0;
    eof_ = shown_.empty() || (plan.landing == RowRemoval::Landing::Current && failedAt < 0 && landingAt < 0);
    emit reset();
    emit currentRowChanged(current_);
}

void TUnitDataSet::setFilterText(const QString& text)
{
    if (text == filter_)
        return;
    if (!active()) {
        // A closed list only remembers the text; openWith() applies it.
        filter_ = text;
        return;
    }
    checkBrowseMode();
    // Taken after checkBrowseMode(), when current_ is again an index into shown_. Rebuilding
    // leaves rows_ alone, so the address still identifies the row.
    const UnitRow* keep = current_ >= 0 ? &*shown_[static_cast<size_t>(current_)] : nullptr;
    emit aboutToReset();
    filter_ = text;
    rebuildShown();
    // Stays 0 when the row that was current does not pass the new filter.
    int row = 0;
    for (size_t i = 0; keep && i < shown_.size(); ++i) {
        if (&*shown_[i] == keep) {
            row = static_cast<int>(i);
            break;
        }
    }
    current_ = shown_.empty() ? -1 : row;
    eof_ = bof_ = shown_.empty();
    emit reset();
    emit currentRowChanged(current_);
}

} // namespace qen
