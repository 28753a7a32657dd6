// The dataset's cursor, edit states and batch deletion over a store in
// memory: no database needed.

#include "data/dataset.h"
#include "common/errors.h"
#include "memory_store.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>

using namespace qen;
using qen::test::MemoryStore;
using qen::test::unit;
using F = UnitFields;

namespace {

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
