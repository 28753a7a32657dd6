/*
 * Checks searching a small table of Vietnamese text, both cell by cell and by how a row's text
 * begins. QTest runs findNextCell once for each row that findNextCell_data adds, so a new search
 * case needs only a new table row. Each run builds its own model through sample, so no run depends
 * on another.
 */
#include "cell_search_test.h"

#include "cell_search.h"

#include <QStandardItemModel>
#include <QTest>

using qen::CellSearch;
using qen::GridCell;

namespace {

// 4 rows x 3 columns.
QStandardItemModel* sample(QObject* parent)
{
    const char* cells[4][3] = {{"1", "Sở Tài chính", "Bộ Tài chính"},
                               {"2", "Kho bạc", "tài chính huyện"},
                               {"3", "Trạm Y tế", ""},
                               {"12", "Thư viện", "Sở Y tế"}};
    // The parent owns the model and the model owns its items, so callers delete nothing.
    auto* m = new QStandardItemModel(4, 3, parent);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            m->setItem(r, c, new QStandardItem(QString::fromUtf8(cells[r][c])));
    return m;
}

} // namespace

void CellSearchTest::findNextCell_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("columns");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("fromStart");
    QTest::addColumn<int>("fromRow");
    QTest::addColumn<int>("fromColumn");
    QTest::addColumn<int>("row");    // -1: not found
    QTest::addColumn<int>("column");

    const QList<int> all{0, 1, 2};
    // The search begins after the given cell and goes along the row, then down: from (0, 1),
    // itself a match, the answer is (0, 2).
    QTest::newRow("next cell in the same row") << "tài chính" << all << false << false << 0 << 1 << 0 << 2;
    QTest::newRow("then the next row") << "tài chính" << all << false << false << 0 << 2 << 1 << 2;
    QTest::newRow("wraps to the top") << "tài chính" << all << false << false << 1 << 2 << 0 << 1;
    // The lower case text at (1, 2) is passed over, and the wrap ends at (0, 1).
    QTest::newRow("case sensitive skips") << "Tài chính" << all << true << false << 0 << 2 << 0 << 1;
    QTest::newRow("one column only") << "Y tế" << QList<int>{1} << false << false << 0 << 1 << 2 << 1;
    // Two cells contain "tế", but none begins with it.
    QTest::newRow("from start") << "tế" << all << false << true << 0 << 0 << -1 << -1;
    QTest::newRow("digits anywhere") << "2" << QList<int>{0} << false << false << 1 << 0 << 3 << 0;
    // The start cell is tried last, after the full circle.
    QTest::newRow("only the start cell matches") << "Kho" << all << false << false << 1 << 1 << 1 << 1;
    QTest::newRow("no match") << "xyz" << all << false << false << 0 << 0 << -1 << -1;
    QTest::newRow("empty text") << "" << all << false << false << 0 << 0 << -1 << -1;
    QTest::newRow("no current cell starts at the top") << "Sở" << all << false << false << -1 << -1 << 0 << 1;
}

void CellSearchTest::findNextCell()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, columns);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, fromStart);
    QFETCH(int, fromRow);
    QFETCH(int, fromColumn);
    QFETCH(int, row);
    QFETCH(int, column);

    QStandardItemModel* m = sample(this);
    const auto found = qen::findNextCell(*m, CellSearch{text, columns, caseSensitive, fromStart},
                                         GridCell{fromRow, fromColumn});
    if (row < 0) {
        QVERIFY(!found);
        return;
    }
    // QVERIFY returns on failure, so an empty result is not dereferenced below.
    QVERIFY(found);
    QCOMPARE(found->row, row);
    QCOMPARE(found->column, column);
}

void CellSearchTest::rowStartingWith()
{
    QStandardItemModel* m = sample(this);
    QCOMPARE(qen::findRowStartingWith(*m, 1, QStringLiteral("t")), std::optional<int>(2)); // first from the top
    // Case is folded beyond ASCII: "Ư" matches the "ư" of "Thư viện".
    QCOMPARE(qen::findRowStartingWith(*m, 1, QStringLiteral("THƯ")), std::optional<int>(3));
    QCOMPARE(qen::findRowStartingWith(*m, 0, QStringLiteral("1")), std::optional<int>(0));
    QVERIFY(!qen::findRowStartingWith(*m, 1, QStringLiteral("chính")));  // inside, not at the start
    QVERIFY(!qen::findRowStartingWith(*m, 1, QString()));
    // A column outside the model's three gives no row.
    QVERIFY(!qen::findRowStartingWith(*m, 7, QStringLiteral("S")));
}
