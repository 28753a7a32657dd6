#pragma once

#include "data/unit_row.h"

#include <QtGlobal>

#include <vector>

namespace qen {

// Where the unit dataset reads its rows and sends its changes. The dataset
// keeps the rows, the cursor and the edit state; a store only runs the
// statements, so the dataset can be driven without a database.
//
// Each change finds its row by the TT given (`old` for update and remove),
// must change exactly `expected` rows and is committed at once; when the
// count differs the store undoes it and throws. Errors are qen::Error.
class UnitStore {
public:
    virtual ~UnitStore() = default;
    // Every row of the table, in the order the engine gives them.
    virtual UnitRows readAll() = 0;
    // The dataset closed: statements prepared for it can go.
    virtual void close() noexcept = 0;
    virtual void insert(const UnitRow& row) = 0;
    virtual void update(const UnitRow& row, const UnitRow& old) = 0;
    virtual void remove(const UnitRow& old, quint64 expected) = 0;

    // Between these the changes are not committed one by one: commitHeld()
    // keeps them all at once, rollbackHeld() undoes every one of them.
    virtual void holdCommits() = 0;
    virtual void commitHeld() = 0;
    virtual void rollbackHeld() noexcept = 0;
};

} // namespace qen
