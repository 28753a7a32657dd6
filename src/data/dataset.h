#pragma once

#include "data/edit_buffer.h"
#include "data/row_removal.h"
#include "data/unit_cursor.h"
#include "data/unit_row.h"
#include "data/unit_row_list.h"
#include "data/unit_store.h"
#include "workers/background_disposal.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qen {

class TConnection;
class TTransaction;

// The unit dataset `qdmdv` over table DMDV: the rows, the current row, the
// edit state and the filter, over a store that runs the statements (the
// Firebird one by default, see FirebirdUnitStore). Fixed fields TT, TEN_CQ1,
// TEN_CQ2, DULIEU, in that order. Its parts: the rows and the search text's
// choice of them (UnitRowList), the cursor (UnitCursor), the row being
// changed (EditBuffer), deletions (RowRemoval, shared_tt.h); this class ties
// them together and tells the grid what changed.
//
// All rows are read into memory at open, without blob contents: DULIEU is kept
// as the blob's id and passed back in updates, so content is kept unread.
// Each insert, update and delete is sent at once and committed
// (auto-commit); rows are neither locked nor read back.
//
// Row numbers ("row") are 0-based positions among the rows that pass the
// filter; record numbers are 1-based as the grid shows them. While a new row
// is being typed it counts as a row at its position.
//
// Moving (first, next, setCurrentRow, ...), changing the filter and starting
// an insert end a pending edit first: posted when modified, cancelled
// otherwise; so they may throw what post() throws.
//
// Errors are qen::Error with the user's text. The list and its signals belong
// to the thread that made it (the grid's model listens); only readRows(),
// the const readers (value(), planRemoval(), ...) and runRemoval() may run on
// another one, each while the list stays untouched.
class TUnitDataSet : public QObject, public UnitFields {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)

    // The dataset's name ("qdmdv") prefixes its own errors. Over the
    // connection's table; it closes when the transaction ends.
    TUnitDataSet(TConnection& connection, TTransaction& transaction, QObject* parent = nullptr);
    // Over any store (tests drive the cursor and the edits without a database).
    explicit TUnitDataSet(std::unique_ptr<UnitStore> store, QObject* parent = nullptr);
    ~TUnitDataSet() override;

    QString name() const { return QStringLiteral("qdmdv"); }

    // --- open / close -----------------------------------------------------
    // Reads every row from the store; stays closed when that fails (the
    // store's error). No-op when already open.
    void open();
    // open() in two halves, so that the rows can be read on another thread:
    // readRows() touches the store alone and also folds the rows' texts for
    // the search there; openWith() puts them in the list, with the search
    // text in effect. readRows() first waits until the rows let go of before
    // are freed, so that two lists never take the memory at once.
    UnitRowList readRows();
    void openWith(UnitRowList rows);
    // Drops the rows and any pending edit. Never throws. The rows are freed
    // on a thread of their own (a million of them take the window's thread
    // a tenth of a second).
    void close();
    bool active() const { return open_; }
    State state() const;

    // --- navigation (over rows that pass the filter) -----------------------
    int rowCount() const;                 // includes a new row being typed
    bool isEmpty() const { return rowCount() == 0; }
    int currentRow() const { return cursor_.row(); } // -1 when empty
    int recNo() const { return cursor_.row() + 1; }  // 1-based; 0 when empty
    void setCurrentRow(int row);                  // clamps; clears eof/bof
    void setRecNo(int recNo) { setCurrentRow(recNo - 1); }
    void first();
    void last();
    void next();   // at the last row: stays there and sets eof
    bool eof() const; // past the last row (also when empty or closed)
    bool bof() const;

    // --- values -----------------------------------------------------------
    // Values: TT qint64, TEN_CQ1/TEN_CQ2 QString, DULIEU the blob id as an
    // 8-byte QByteArray (never the content); null is an invalid QVariant.
    // The current row's values include unposted edits.
    QVariant value(int field) const;                 // current row; null when empty
    QVariant value(int row, int field) const;        // any shown row
    QVariant oldValue(int field) const;              // as read (or last posted); null for a new row
    bool isNull(int field) const { return !value(field).isValid(); }
    // Text as the grid shows it: TT in decimal, names as they are, DULIEU
    // "(BLOB)" or empty; null as empty.
    QString displayText(int row, int field) const;
    // TT as a 64-bit integer; null throws
    // "Could not convert variant of type (Null) into type (Int64)".
    std::int64_t asInt64(int field) const;
    // Text; null reads as empty.
    QString asString(int field) const;

    // Sets a field of the current row; in browse state it starts an edit
    // first (in-place editing). TT takes an integer or its text (empty text
    // is null; other text throws a Vietnamese error); names take text up to
    // 100 characters (longer throws); DULIEU cannot be set. Marks the row
    // modified only when the value changes. Throws on an empty dataset.
    void setValue(int field, const QVariant& value);

    // --- changes ----------------------------------------------------------
    // Edit the current row; no-op while editing or inserting.
    // Throws "qdmdv: Cannot perform this operation on an empty dataset".
    void edit();
    // New row before the current row (insert) or after the last (append);
    // it becomes the current row.
    void insert();
    void append();
    // Sends the pending edit or new row and commits it. A null TT throws
    // "Field 'TT' must have a value"; an engine failure throws its text. An
    // edit of a row whose TT another row shares is refused (the update goes
    // by TT and would change that row too). On
    // failure the row stays open for correction and the stored row keeps its
    // old values. No-op in browse state.
    void post();
    // Drops the pending edit (values back) or the new row.
    void cancel();
    bool modified() const { return edit_.modified(); }
    // Post when modified, cancel otherwise.
    void checkBrowseMode();
    // Deletes the current row (DELETE ... WHERE TT = :Old_TT) and commits.
    // While a new row is being typed it cancels that row instead. An empty
    // dataset throws "qdmdv: Cannot perform this operation on an empty
    // dataset". Afterwards the current row is the one that followed; when the
    // last row was deleted, the new last row with eof set. On an engine
    // failure the row stays (current) and the error is rethrown.
    // Refused before anything changes when another row (shown or hidden)
    // shares the TT, as the statement would delete it too.
    void remove();

    // Deletes the given shown rows (browse state only; row numbers as they
    // stand, any order): one delete statement per distinct TT, each committed
    // as it runs. Refused before anything changes when a TT among them also
    // belongs to a row not given (hidden by the filter or not chosen), or a
    // row has no TT. `goOn(deletedSoFar)` is asked whether to carry on once
    // those checks passed (with 0) and after each statement but the last. The
    // rows deleted leave the list in one reset, also when it stops or an
    // engine error ends it (then rethrown, the row that failed current);
    // otherwise the first row is current. Returns the number of rows deleted.
    int removeRows(const std::vector<int>& rows, const std::function<bool(int deleted)>& goOn);
    // The same checks and statements, all or nothing: one commit at the end,
    // and on any failure every statement is undone and the list keeps every
    // row. For a throwaway copy, where a half-pruned file is worth nothing
    // and one commit costs far less than one per statement.
    int removeRowsAtOnce(const std::vector<int>& rows);

    // removeRows() in its three steps, for statements run on another thread:
    // planRemoval() checks and groups the rows (as removeRows, throws before
    // anything changes); runRemoval() runs the statements, notes in the plan
    // how far it got and rethrows an engine error; finishRemoval() takes the
    // rows deleted out of the list, also after a stop or an error. Between the
    // first and the last the list must stay as it is.
    RowRemoval planRemoval(const std::vector<int>& rows, RowRemoval::Landing landing) const;
    // What remove() would delete: empty when it only drops a new row.
    RowRemoval planRemovalOfCurrent();
    void runRemoval(RowRemoval& plan, const std::function<bool(int deleted)>& goOn);
    void finishRemoval(const RowRemoval& plan);
    // A plan done with, freed on the thread the list's rows are freed on (one
    // of a million rows holds a million small vectors).
    void discardPlan(RowRemoval plan) { disposal_.discard(std::move(plan)); }
    // Rows of the whole list, shown or hidden by the filter.
    int storedRowCount() const { return static_cast<int>(rows_.storedCount()); }

    // --- filter -----------------------------------------------------------
    // Case-insensitive: a row passes when the text occurs anywhere in the
    // display text of TT, TEN_CQ1 or TEN_CQ2. Empty text removes the filter.
    // Rows posted while a filter is in effect stay shown until it changes.
    // The current row is kept when it still passes, else the first row.
    void setFilterText(const QString& text);
    QString filterText() const { return rows_.filterText(); }

signals:
    // Open, close and filter changes replace the whole row list.
    void aboutToReset();
    void reset();
    // A shown row's values changed (also while being edited).
    void rowChanged(int row);
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    // -1 when empty.
    void currentRowChanged(int row);
    void stateChanged(qen::TUnitDataSet::State state);

private:
    // Whether a move tells the grid even when the row number stays: a new
    // row came or went at the current position, so it is another row.
    enum class Announce { IfMoved, Always };

    // Emits the reset around `change`, which replaces the shown rows.
    void replaceRows(const std::function<void()>& change);
    void requireActive() const;
    void requireRows() const;
    void moveTo(int row, bool eof, bool bof, Announce announce = Announce::IfMoved);
    void startNewRow(int at);
    void runAndFinish(RowRemoval& plan, const std::function<bool(int deleted)>& goOn);
    void finishOneRow(const RowRemoval& plan);
    void finishInOneReset(const RowRemoval& plan);
    [[noreturn]] void fail(const QString& text) const;

    // Before the rows: what is still queued there is freed before it goes.
    BackgroundDisposal disposal_;
    std::unique_ptr<UnitStore> store_;
    bool open_ = false;
    UnitRowList rows_;
    EditBuffer edit_;
    UnitCursor cursor_;
};

} // namespace qen
