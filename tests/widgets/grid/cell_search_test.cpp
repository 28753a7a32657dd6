/*
 * Checks the grid's two text searches over a small Vietnamese model. findNextCell goes row by row
 * from the cell after `from`, wraps at the end and comes to the start cell last;
 * findRowStartingWith takes the first row from the top whose cell in one column begins with the
 * text.
 */
#include "widgets/grid/cell_search.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <optional>

using qen::CellSearch;
using qen::GridCell;

namespace {

// 4 rows x 3 columns.
class CellSearchTest : public ::testing::Test {
protected:
    CellSearchTest()
    {
        const char* cells[4][3] = {{"1", "Sở Tài chính", "Bộ Tài chính"},
                                   {"2", "Kho bạc", "tài chính huyện"},
                                   {"3", "Trạm Y tế", ""},
                                   {"12", "Thư viện", "Sở Y tế"}};
        // The model takes ownership of the items.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                model.setItem(r, c, new QStandardItem(QString::fromUtf8(cells[r][c])));
    }

    QStandardItemModel model{4, 3};
};

TEST_F(CellSearchTest, FindNextCell)
{
    struct Case {
        const char* name;
        const char* text;
        QList<int> columns;
        bool caseSensitive;
        // Limits matches to the beginning of a cell's text; it does not restart from the top. "tế"
        // stands only inside {2, 1} and {3, 2}, so its case finds nothing.
        bool fromStart;
        // Row, then column; {-1, -1} means no current cell.
        GridCell from;
        std::optional<GridCell> found;
    };
    const QList<int> all{0, 1, 2};
    // In the case-sensitive case the search leaves {0, 2}, passes the lower-case "tài chính" at
    // {1, 2} and wraps to {0, 1}. "Kho" stands only in its start cell {1, 1}, so it is found after
    // a full round.
    const Case cases[] = {
        {"next cell in the same row", "tài chính", all, false, false, {0, 1}, GridCell{0, 2}},
        {"then the next row", "tài chính", all, false, false, {0, 2}, GridCell{1, 2}},
        {"wraps to the top", "tài chính", all, false, false, {1, 2}, GridCell{0, 1}},
        {"case sensitive skips", "Tài chính", all, true, false, {0, 2}, GridCell{0, 1}},
        {"one column only", "Y tế", {1}, false, false, {0, 1}, GridCell{2, 1}},
        {"from start", "tế", all, false, true, {0, 0}, std::nullopt},
        {"digits anywhere", "2", {0}, false, false, {1, 0}, GridCell{3, 0}},
        {"only the start cell matches", "Kho", all, false, false, {1, 1}, GridCell{1, 1}},
        {"no match", "xyz", all, false, false, {0, 0}, std::nullopt},
        {"empty text", "", all, false, false, {0, 0}, std::nullopt},
        {"no current cell starts at the top", "Sở", all, false, false, {-1, -1}, GridCell{0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = qen::findNextCell(
            model, CellSearch{QString::fromUtf8(c.text), c.columns, c.caseSensitive, c.fromStart}, c.from);
        ASSERT_EQ(found.has_value(), c.found.has_value());
        if (found) {
            EXPECT_EQ(found->row, c.found->row);
            EXPECT_EQ(found->column, c.found->column);
        }
    }
}

TEST_F(CellSearchTest, RowStartingWith)
{
    EXPECT_EQ(qen::findRowStartingWith(model, 1, QStringLiteral("t")), std::optional<int>(2)); // first from the top
    // Letter case is ignored beyond ASCII too: "THƯ" finds "Thư viện".
    EXPECT_EQ(qen::findRowStartingWith(model, 1, QStringLiteral("THƯ")), std::optional<int>(3));
    // Rows 0 ("1") and 3 ("12") both begin with it; the upper one wins.
    EXPECT_EQ(qen::findRowStartingWith(model, 0, QStringLiteral("1")), std::optional<int>(0));
    EXPECT_FALSE(qen::findRowStartingWith(model, 1, QStringLiteral("chính"))); // inside, not at the start
    EXPECT_FALSE(qen::findRowStartingWith(model, 1, QString()));
    // The model has three columns, so column 7 gives no row.
    EXPECT_FALSE(qen::findRowStartingWith(model, 7, QStringLiteral("S")));
}

} // namespace
