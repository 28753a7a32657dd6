#pragma once

// A unit store in memory for the dataset's parts and states: no database.

#include "common/errors.h"
#include "data/unit_store.h"

#include <QList>

#include <algorithm>
#include <optional>
#include <vector>

namespace qen::test {

// A table in memory that fails every change of one TT, as a trigger would.
class MemoryStore : public UnitStore {
public:
    std::vector<UnitRow> table;
    qint64 failingTt = -1;

    UnitRows readAll() override
    {
        UnitRows rows;
        for (const UnitRow& row : table)
            rows.push_back(std::make_unique<UnitRow>(row));
        return rows;
    }
    void close() noexcept override {}
    void insert(const UnitRow& row) override
    {
        refuse(row);
        table.push_back(row);
    }
    void update(const UnitRow& row, const UnitRow& old) override
    {
        refuse(old);
        for (UnitRow& r : table)
            if (r.values[UnitFields::TT] == old.values[UnitFields::TT])
                r = row;
    }
    void remove(const UnitRow& old, quint64 expected) override
    {
        refuse(old);
        const qint64 tt = old.values[UnitFields::TT].toLongLong();
        const auto gone = std::remove_if(table.begin(), table.end(),
                                         [&](const UnitRow& r) { return r.values[UnitFields::TT].toLongLong() == tt; });
        if (static_cast<quint64>(table.end() - gone) != expected)
            throw Error(QStringLiteral("wrong count"));
        table.erase(gone, table.end());
    }
    void holdCommits() override { held = table; }
    void commitHeld() override { held.reset(); }
    void rollbackHeld() noexcept override
    {
        if (held)
            table = *held;
        held.reset();
    }
    void refuse(const UnitRow& row) const
    {
        if (row.values[UnitFields::TT].toLongLong() == failingTt)
            throw Error(QStringLiteral("Don vi dang bi khoa"));
    }
    std::optional<std::vector<UnitRow>> held; // the table as it was when commits were held
    QList<qint64> tts() const
    {
        QList<qint64> out;
        for (const UnitRow& r : table)
            out << r.values[UnitFields::TT].toLongLong();
        return out;
    }
};

inline UnitRow unit(qint64 tt, const QString& name)
{
    UnitRow r;
    r.values[UnitFields::TT] = QVariant::fromValue(tt);
    r.values[UnitFields::TEN_CQ1] = name;
    return r;
}

} // namespace qen::test
