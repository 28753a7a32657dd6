// The parts behind the unit dataset, each alone: the cursor, the row being
// changed, the rows and their search text, the shared-TT rule and the
// deletion plan.

#include "common/errors.h"
#include "data/edit_buffer.h"
#include "data/row_removal.h"
#include "data/shared_tt.h"
#include "data/unit_cursor.h"
#include "data/unit_row_list.h"
#include "memory_store.h"

#include <gtest/gtest.h>

using namespace qen;
using qen::test::MemoryStore;
using qen::test::unit;
using F = UnitFields;

namespace {

// Builds rows in the order given, from TT and a UTF-8 name. A TT may repeat, which the twin tests
// below rely on.
std::vector<UnitRow> units(std::initializer_list<std::pair<qint64, const char*>> rows)
{
    std::vector<UnitRow> out;
    for (const auto& [tt, name] : rows)
        out.push_back(unit(tt, QString::fromUtf8(name)));
    return out;
}

// The TTs in the order the filter lets them through. A row without a TT would read as 0 here.
QList<qint64> shownTts(const UnitRowList& list)
{
    QList<qint64> out;
    for (size_t i = 0; i < list.shownCount(); ++i)
        out << list.shown(i).values[F::TT].toLongLong();
    return out;
}

// The same for the whole list, hidden rows included. Comparing both results shows where hidden
// rows sit among the shown ones.
QList<qint64> storedTts(const UnitRowList& list)
{
    QList<qint64> out;
    for (size_t i = 0; i < list.storedCount(); ++i)
        out << list.stored(i).values[F::TT].toLongLong();
    return out;
}

// The cursor holds no rows itself: the row count is passed into each move, and the return value
// says whether the row number changed. The end flags are separate from that, so a move can return
// false and still set eof.
TEST(UnitCursor, MovesStayInsideTheRowsAndSayWhenTheRowChanged)
{
    UnitCursor c;
    EXPECT_FALSE(c.first(0)); // empty: on no row, both ends
    EXPECT_EQ(c.row(), -1);
    EXPECT_TRUE(c.eof() && c.bof());

    EXPECT_TRUE(c.first(3));
    EXPECT_EQ(c.row(), 0);
    EXPECT_TRUE(c.bof());
    EXPECT_FALSE(c.eof());
    EXPECT_TRUE(c.next(3));
    EXPECT_TRUE(c.next(3));
    EXPECT_FALSE(c.eof());
    EXPECT_FALSE(c.next(3)); // past the last: stays, eof set
    EXPECT_EQ(c.row(), 2);
    EXPECT_TRUE(c.eof());

    // 7 is clamped to row 2, where the cursor already stands, so nothing changed and the result is
    // false. The next line clamps -5 to row 0, which is a change.
    EXPECT_TRUE(c.moveTo(7, 3, false, false) == false && c.row() == 2); // clamped to the last
    EXPECT_TRUE(c.moveTo(-5, 3, false, false));
    EXPECT_EQ(c.row(), 0);
    EXPECT_TRUE(c.last(3));
    EXPECT_TRUE(c.eof());
    EXPECT_FALSE(c.bof());
    // A count of 0 moves the cursor from row 2 to -1, and that counts as a change of row.
    EXPECT_TRUE(c.moveTo(0, 0, false, false)); // the rows went
    EXPECT_EQ(c.row(), -1);
}

// The store and the list start with the same three rows but hold them separately, so a test can
// tell what was sent to the store from what is listed.
struct EditBufferTest : ::testing::Test {
    void SetUp() override
    {
        store.table = units({{1, "Một"}, {2, "Hai"}, {3, "Ba"}});
        list.assign(store.table);
    }
    MemoryStore store;
    UnitRowList list;
    EditBuffer edit;
};

// Follows one edit through its three places: typed in the buffer, sent to the store, then written
// to the list. The list must change last, or a failed statement would leave it showing a value the
// store never took.
TEST_F(EditBufferTest, AnEditIsSentThenListedAndAFailedOneStaysTyped)
{
    edit.beginEdit(list.shown(1));
    EXPECT_EQ(edit.mode(), EditBuffer::Mode::Edit);
    EXPECT_FALSE(edit.set(F::TEN_CQ1, QStringLiteral("Hai"))); // the same value marks nothing
    EXPECT_FALSE(edit.modified());
    EXPECT_TRUE(edit.set(F::TEN_CQ1, QStringLiteral("Hai đã sửa")));
    EXPECT_TRUE(edit.modified());
    // While editing, the buffer's copy stands in for the list's row at the current position, so
    // the typed text is displayed although the list still holds the old one.
    EXPECT_EQ(edit.shownRow(list, 1, 1)->values[F::TEN_CQ1].toString(), QStringLiteral("Hai đã sửa"));
    EXPECT_EQ(list.shown(1).values[F::TEN_CQ1].toString(), QStringLiteral("Hai")); // not yet stored

    // The store now fails for TT 2, the row being edited. Mode and typed values must survive the
    // throw so that the user can correct and post again.
    store.failingTt = 2;
    EXPECT_THROW(edit.post(store, list, 1), Error);
    EXPECT_EQ(edit.mode(), EditBuffer::Mode::Edit);
    EXPECT_EQ(edit.values().values[F::TEN_CQ1].toString(), QStringLiteral("Hai đã sửa"));
    EXPECT_EQ(list.shown(1).values[F::TEN_CQ1].toString(), QStringLiteral("Hai"));

    store.failingTt = -1;
    // Pointers to rows are held elsewhere, for instance in the groups of a removal plan, so a post
    // has to change the row in place instead of replacing it.
    const UnitRow* address = &list.shown(1);
    edit.post(store, list, 1);
    EXPECT_EQ(edit.mode(), EditBuffer::Mode::Browse);
    EXPECT_EQ(&list.shown(1), address); // the row keeps its place and address
    EXPECT_EQ(list.shown(1).values[F::TEN_CQ1].toString(), QStringLiteral("Hai đã sửa"));
    EXPECT_EQ(store.table[1].values[F::TEN_CQ1].toString(), QStringLiteral("Hai đã sửa"));
}

// A new row lives only in the buffer until it is posted, yet it counts as shown: three listed rows
// plus this one give 4, and row 4 is past the end.
TEST_F(EditBufferTest, ANewRowShowsAtItsPlaceAndNeedsATt)
{
    edit.beginInsert(1);
    EXPECT_EQ(edit.shownCount(list), 4);
    EXPECT_EQ(edit.shownRow(list, 1, 1), &edit.values());
    EXPECT_EQ(edit.shownRow(list, 2, 1), &list.shown(1)); // the rows below move down one
    EXPECT_EQ(edit.shownRow(list, 4, 1), nullptr);

    edit.set(F::TEN_CQ1, QStringLiteral("Mới"));
    // The missing TT has to be caught before anything reaches the store, which is why the table is
    // checked to still have three rows afterwards.
    try {
        edit.post(store, list, 1);
        ADD_FAILURE() << "posted without a TT";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Field 'TT' must have a value");
    }
    EXPECT_EQ(edit.mode(), EditBuffer::Mode::Insert);
    EXPECT_EQ(store.table.size(), 3u);

    edit.set(F::TT, QVariant::fromValue<qint64>(9));
    edit.post(store, list, 1);
    // The list keeps the new row where it was typed, at row 1, while the store puts it at its end.
    // The two orders may differ after an insert.
    EXPECT_EQ(shownTts(list), (QList<qint64>{1, 9, 2, 3}));
    EXPECT_EQ(store.tts(), (QList<qint64>{1, 2, 3, 9}));
    EXPECT_EQ(edit.mode(), EditBuffer::Mode::Browse);
}

// Rows hidden by the search text keep their place in the list through
// inserts and deletions of shown rows.
TEST(UnitRowList, HiddenRowsKeepTheirPlaceThroughInsertsAndDeletions)
{
    UnitRowList list;
    list.assign(units({{1, "Sở A"}, {2, "Phòng"}, {3, "Sở B"}, {4, "Phòng"}, {5, "Sở C"}}));
    // Taken before filtering: the filter hides rows without moving them, so the pointer still
    // names TT 3 afterwards. setFilterText returns the new shown index of the row passed in, here
    // 1 among 1, 3, 5.
    const UnitRow* third = &list.shown(2);
    EXPECT_EQ(list.setFilterText(QStringLiteral("sở"), third), 1);
    EXPECT_EQ(shownTts(list), (QList<qint64>{1, 3, 5}));
    EXPECT_EQ(list.setFilterText(QStringLiteral("sở"), &list.stored(1)), 0); // hidden: the first

    // A shown position is translated to a stored one: shown row 1 is TT 3, stored third, so TT 7
    // goes directly above it and below the hidden TT 2.
    list.insertShown(1, unit(7, QStringLiteral("Không khớp")));    // typed above TT 3
    list.insertShown(list.shownCount(), unit(8, QStringLiteral("cuối")));
    EXPECT_EQ(shownTts(list), (QList<qint64>{1, 7, 3, 5, 8})); // shown until the text changes
    EXPECT_EQ(storedTts(list), (QList<qint64>{1, 2, 7, 3, 4, 5, 8}));
    EXPECT_EQ(list.shownIndexOf(list.stored(1)), -1);

    // One flag for each shown row: over 1, 7, 3, 5, 8 the flags pick TT 1 and TT 3. The hidden 2
    // and 4 stay where they were.
    const UnitRowList::Rows erased = list.eraseShown({1, 0, 1, 0, 0});
    ASSERT_EQ(erased.size(), 2u); // handed back in list order, for the caller to free
    EXPECT_EQ(erased[0]->values[UnitFields::TT].toLongLong(), 1);
    EXPECT_EQ(erased[1]->values[UnitFields::TT].toLongLong(), 3);
    EXPECT_EQ(shownTts(list), (QList<qint64>{7, 5, 8}));
    EXPECT_EQ(storedTts(list), (QList<qint64>{2, 7, 4, 5, 8}));
    list.setFilterText(QString());
    EXPECT_EQ(shownTts(list), storedTts(list));
}

// The search must cover hidden rows too, because a statement that finds its rows by TT reaches
// them whether or not the filter shows them.
TEST(SharedTt, ReachesEveryOtherRowWithTheTtShownOrHidden)
{
    UnitRowList list;
    list.assign(units({{1, "a"}, {2, "b"}, {1, "c"}, {3, "d"}}));
    std::vector<UnitRow> more = units({{0, "x"}, {0, "y"}});
    more[0].values[F::TT] = QVariant(); // no TT: reaches nothing, is reached by nothing
    more[1].values[F::TT] = QVariant();
    list.insertShown(4, more[0]);
    list.insertShown(5, more[1]);
    list.setFilterText(QStringLiteral("a"));
    ASSERT_EQ(list.shownCount(), 1u);
    // Only "a" is shown, but "c" has the same TT 1 and is returned although hidden. The row asked
    // about is not part of the result.
    const std::vector<const UnitRow*> reached = rowsSharingTt(list, {&list.shown(0)});
    ASSERT_EQ(reached.size(), 1u);
    EXPECT_EQ(reached.front()->values[F::TEN_CQ1].toString(), QStringLiteral("c"));
    list.setFilterText(QString());
    EXPECT_TRUE(rowsSharingTt(list, {&list.shown(1), &list.shown(4)}).empty());
    EXPECT_TRUE(rowsSharingTt(list, {&list.shown(0), &list.shown(2)}).empty()); // both meant
    EXPECT_THROW(refuseDeleteOfSharedTt(list, list.shown(0)), Error);
    EXPECT_NO_THROW(refuseUpdateOfSharedTt(list, list.shown(1)));
}

// One statement deletes all rows of a TT, so the plan works in groups, one for each TT, and each
// group must contain all the rows its statement would reach.
TEST(RowRemoval, PlanGroupsByTtAndRefusesATwinLeftOut)
{
    UnitRowList list;
    list.assign(units({{1, "a"}, {2, "b"}, {1, "c"}, {3, "d"}, {2, "e"}}));
    // The rows arrive unsorted: 4 and 1 have TT 2, 0 and 2 have TT 1. Groups follow the first row
    // of each TT in the list, so four rows need two statements.
    const RowRemoval plan = RowRemoval::plan(list, {4, 0, 2, 1}, RowRemoval::Landing::First, 0);
    ASSERT_EQ(plan.groups.size(), 2u); // TT 1 then TT 2, in list order
    EXPECT_EQ(plan.groups[0].first, &list.shown(0));
    EXPECT_EQ(plan.groups[0].rows, (std::vector<size_t>{0, 2}));
    EXPECT_EQ(plan.groups[1].rows, (std::vector<size_t>{1, 4}));
    EXPECT_EQ(plan.rowCount(), 4);

    list.setFilterText(QStringLiteral("a")); // TT 1's twin "c" hidden
    try {
        RowRemoval::plan(list, {0}, RowRemoval::Landing::First, 0);
        ADD_FAILURE() << "planned past a hidden twin";
    } catch (const Error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("đang bị ẩn bởi chuỗi tìm kiếm"))) << e.what();
    }
}

// Statements as far as they got: stopped, failed, or all at once undone.
TEST(RowRemoval, RunsAsFarAsAllowedAndKnowsWhereItStopped)
{
    MemoryStore store;
    store.table = units({{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}});
    UnitRowList list;
    list.assign(store.table);

    // Rows 1, 2 and 3 are TT 2, 3 and 4. The callback is asked before each statement with the
    // number deleted so far, so answering false at 2 stops before TT 4.
    RowRemoval stopped = RowRemoval::plan(list, {1, 2, 3}, RowRemoval::Landing::First, 0);
    QList<int> asked;
    stopped.run(store, [&](int deleted) {
        asked << deleted;
        return deleted < 2;
    });
    EXPECT_EQ(asked, (QList<int>{0, 1, 2}));
    EXPECT_EQ(stopped.rowsDone(), 2);
    EXPECT_EQ(stopped.goneRows(5), (std::vector<char>{0, 1, 1, 0, 0}));
    EXPECT_EQ(store.tts(), (QList<qint64>{1, 4, 5}));

    // The list must match the store again before a new plan, since plans refer to rows by index.
    // It now holds TT 1, 4, 5, and rows 0 and 2 are TT 1 and TT 5.
    list.assign(store.table);
    store.failingTt = 5;
    RowRemoval failing = RowRemoval::plan(list, {0, 2}, RowRemoval::Landing::First, 0);
    EXPECT_THROW(failing.run(store, {}), Error);
    EXPECT_EQ(failing.rowsDone(), 1);
    EXPECT_EQ(failing.failedRow(), &list.shown(2));
    const std::vector<char> gone = failing.goneRows(3);
    // Row 0 is gone, which leaves TT 4 and TT 5, so the failed TT 5 is now row 1. A failure takes
    // precedence over the planned landing on the first row.
    EXPECT_EQ(failing.placeAfter(list, gone).row, 1); // the failed row, among those left

    // The list still has TT 1, 4, 5, so these are TT 4 and TT 5. The failure on 5 must bring 4
    // back and count no row as done.
    RowRemoval atOnce = RowRemoval::plan(list, {1, 2}, RowRemoval::Landing::First, 0);
    EXPECT_THROW(atOnce.runAtOnce(store), Error);
    EXPECT_EQ(atOnce.rowsDone(), 0);
    EXPECT_EQ(store.tts(), (QList<qint64>{4, 5}));
}

// Where the current row lands once the rows are gone.
TEST(RowRemoval, LandsOnTheCurrentRowOrTheNextOneLeft)
{
    UnitRowList list;
    list.assign(units({{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}));
    // The rows to delete, the landing rule and the current row go in; row and eof are the place
    // expected, counted among the rows left.
    struct Case {
        std::vector<int> rows;
        RowRemoval::Landing landing;
        int current;
        int row;
        bool eof;
    };
    const Case cases[] = {
        {{0, 1}, RowRemoval::Landing::First, 3, 0, false},
        {{1, 2}, RowRemoval::Landing::Current, 1, 1, false}, // the next one left: TT 4
        {{0, 2}, RowRemoval::Landing::Current, 3, 1, false}, // current kept, now second
        {{2, 3}, RowRemoval::Landing::Current, 2, 1, true},  // none after: the last, eof
        {{0, 1, 2, 3}, RowRemoval::Landing::Current, 0, 0, true},
    };
    for (const Case& c : cases) {
        RowRemoval plan = RowRemoval::plan(list, c.rows, c.landing, c.current);
        // Marks the plan as completely run without touching a store, so that goneRows reports all
        // the planned rows.
        plan.groupsDone = plan.groups.size();
        const RowRemoval::Place place = plan.placeAfter(list, plan.goneRows(4));
        EXPECT_EQ(place.row, c.row) << c.current;
        EXPECT_EQ(place.eof, c.eof) << c.current;
    }
}

} // namespace
