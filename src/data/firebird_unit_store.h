#pragma once

#include "data/unit_store.h"

#include <QString>

#include <array>
#include <memory>

namespace qen {

struct DmdvRow;
class TConnection;
class TTransaction;

// The unit dataset's statements over the connection and its transaction:
// "SELECT * FROM DMDV" and the insert, update and delete statements with
// their :NAME parameters, as stored. Each parameter takes its value from the
// fixed DMDV row message (Old_ ones from the row as read), so the row is
// described once. Every change is committed with commitRetaining.
class FirebirdUnitStore final : public UnitStore {
public:
    // The statements as stored, lines joined by "\n".
    static const QString kSelectSql;
    static const QString kInsertSql;
    static const QString kUpdateSql;
    static const QString kDeleteSql;

    // `owner` prefixes the errors that are the dataset's own ("qdmdv: ...").
    FirebirdUnitStore(TConnection& connection, TTransaction& transaction, QString owner);
    ~FirebirdUnitStore() override;

    // Starts the transaction if needed. Fails when the connection is closed,
    // DMDV is missing (engine's text), a fixed field is missing ("Field 'X'
    // not found") or has another type or size ("Type mismatch for field 'X',
    // expecting: LargeInt actual: Integer", "Size mismatch for field 'X',
    // expecting: 100 actual: 50").
    UnitRows readAll() override;
    void close() noexcept override;
    void insert(const UnitRow& row) override;
    void update(const UnitRow& row, const UnitRow& old) override;
    void remove(const UnitRow& old, quint64 expected) override;
    void holdCommits() override;
    void commitHeld() override;
    void rollbackHeld() noexcept override;

private:
    struct Prepared;
    enum Kind { kInsert, kUpdate, kDelete };

    Prepared& prepared(Kind kind);
    void send(Kind kind, const UnitRow& values, const UnitRow* old, quint64 expected);
    [[noreturn]] void fail(const QString& text) const;

    TConnection& connection_;
    TTransaction& transaction_;
    QString owner_;
    std::array<std::unique_ptr<Prepared>, 3> prepared_;
    std::unique_ptr<DmdvRow> newRow_; // current values
    std::unique_ptr<DmdvRow> oldRow_; // values as read, for Old_ parameters
    bool holding_ = false;
};

} // namespace qen
