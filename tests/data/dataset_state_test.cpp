// The dataset's cursor, edit states and batch deletion over a store in
// memory: no database needed.

#include "dataset.h"
#include "errors.h"
#include "unit_store.h"

#include <gtest/gtest.h>

#include <optional>

#include <QSignalSpy>

#include <algorithm>

using namespace qen;
using F = UnitFields;

namespace {

// A table in memory that fails the delete of one TT, as a trigger would.
class MemoryStore : public UnitStore {
public:
    std::vector<UnitRow> table;
    qint64 failingTt = -1;

    std::vector<UnitRow> readAll() override { return table; }
    void close() noexcept override {}
    void insert(const UnitRow& row) override { table.push_back(row); }
    void update(const UnitRow& row, const UnitRow& old) override
    {
        for (UnitRow& r : table)
            if (r.values[F::TT] == old.values[F::TT])
                r = row;
    }
    void remove(const UnitRow& old, quint64 expected) override
    {
        const qint64 tt = old.values[F::TT].toLongLong();
        if (tt == failingTt)
            throw Error(QStringLiteral("Don vi dang bi khoa"));
        const auto gone = std::remove_if(table.begin(), table.end(),
                                         [&](const UnitRow& r) { return r.values[F::TT].toLongLong() == tt; });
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
    std::optional<std::vector<UnitRow>> held; // the table as it was when commits were held
    QList<qint64> tts() const
    {
        QList<qint64> out;
        for (const UnitRow& r : table)
            out << r.values[F::TT].toLongLong();
        return out;
    }
};

UnitRow unit(qint64 tt, const QString& name)
{
    UnitRow r;
    r.values[F::TT] = QVariant::fromValue(tt);
    r.values[F::TEN_CQ1] = name;
    return r;
}

struct StateTest : ::testing::Test {
    void SetUp() override
    {
        auto s = std::make_unique<MemoryStore>();
        store = s.get();
        for (qint64 tt = 1; tt <= 8; ++tt)
            store->table.push_back(unit(tt, QStringLiteral("Đơn vị %1").arg(tt)));
        q = std::make_unique<TUnitDataSet>(std::move(s));
        q->open();
    }
    QList<qint64> shown() const
    {
        QList<qint64> out;
        for (int r = 0; r < q->rowCount(); ++r)
            out << q->value(r, F::TT).toLongLong();
        return out;
    }
    MemoryStore* store = nullptr;
    std::unique_ptr<TUnitDataSet> q;
};

// However it ends, the rows deleted leave the list in one reset, with no
// signal per row (a grid handles each of those in time linear in its rows).
TEST_F(StateTest, BatchDeletionLeavesTheListAsTheStoreInOneReset)
{
    QSignalSpy resets(q.get(), &TUnitDataSet::reset);
    QSignalSpy removed(q.get(), &TUnitDataSet::rowRemoved);

    // Stopped after two statements.
    EXPECT_EQ(q->removeRows({1, 2, 3}, [](int deleted) { return deleted < 2; }), 2);
    EXPECT_EQ(shown(), (QList<qint64>{1, 4, 5, 6, 7, 8}));
    EXPECT_EQ(q->currentRow(), 0);

    // An error on the third (TT 7): the two before it stay deleted, the failed row is current.
    store->failingTt = 7;
    const auto failing = [&] { q->removeRows({1, 2, 4, 5}, {}); };
    EXPECT_THROW(failing(), Error);
    EXPECT_EQ(shown(), (QList<qint64>{1, 6, 7, 8}));
    EXPECT_EQ(q->value(F::TT).toLongLong(), 7);

    EXPECT_EQ(store->tts(), shown());
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(removed.count(), 0);
}

// All or nothing: a failure on the last statement leaves the store and the
// list with every row; without one, all go in one reset.
TEST_F(StateTest, DeletionAtOnceIsAllOrNothing)
{
    store->failingTt = 6;
    EXPECT_THROW(q->removeRowsAtOnce({1, 2, 5}), Error);
    EXPECT_EQ(shown(), (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(store->tts(), shown());

    store->failingTt = -1;
    QSignalSpy resets(q.get(), &TUnitDataSet::reset);
    EXPECT_EQ(q->removeRowsAtOnce({1, 2, 5}), 3);
    EXPECT_EQ(shown(), (QList<qint64>{1, 4, 5, 7, 8}));
    EXPECT_EQ(store->tts(), shown());
    EXPECT_EQ(resets.count(), 1);
}

} // namespace
