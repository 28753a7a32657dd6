#include "commands/prune/prune_commands.h"

#include "common/errors.h"
#include "common/log_sink.h"
#include "sample_db.h"
#include "session.h"
#include "common/work_monitor.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace qen;
using qen::test::errorOf;
using qen::test::Session;
using qen::test::storedTts;
using F = TUnitDataSet::Field;

namespace {

struct RecordingLog : LogSink {
    QStringList lines;
    void appendLine(const QString& line) override { lines << line; }
};

// Esc pressed during the given pulse.
struct StopAfter : WorkMonitor {
    // Counts down by one per pulse. With 3, the pulses leave 2, 1 and 0, so the stop is first
    // reported after the third.
    int pulsesLeft;
    explicit StopAfter(int pulses) : pulsesLeft(pulses) {}
    void pulse() override { --pulsesLeft; }
    bool stopRequested() const override { return pulsesLeft <= 0; }
};

// Errors thrown by the command pass straight through, which is what lets errorOf() be wrapped
// around this call.
void keepSelectedUnitOnly(TUnitDataSet& q)
{
    RecordingLog log;
    NoWorkMonitor monitor;
    qen::keepSelectedUnitOnly(q, log, monitor);
}

void deleteSelectedUnit(TUnitDataSet& q)
{
    RecordingLog log;
    qen::deleteSelectedUnit(q, log);
}

// Both ends are included: range(1, 3) gives 1, 2, 3. A from above to gives an empty list.
QList<qint64> range(qint64 from, qint64 to)
{
    QList<qint64> out;
    for (qint64 i = from; i <= to; ++i)
        out << i;
    return out;
}

class PruneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a path
        // without a directory. Only the path is set here; the database is made by the test itself.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("ZAVEZO10.E"));
    }
    void makeSample(int units)
    {
        qen::test::makeSampleDb(path, units, 500);
        s.cnn.setDatabase(path);
        s.open();
    }
    // A table without a primary key, so that rows can share TT.
    void makeWithoutKey(const QString& inserts)
    {
        qen::test::makeDbWithDdl(path, QStringLiteral("CREATE TABLE DMDV (TT BIGINT NOT NULL, TEN_CQ1 VARCHAR(100),"
                                                      " TEN_CQ2 VARCHAR(100), DULIEU BLOB);\n") +
                                           inserts);
        s.cnn.setDatabase(path);
        s.open();
    }
    // The TTs come back in ascending order, not in the order of insertion: rows inserted as 8, 5,
    // 5 are expected as 5, 5, 8. Check the open list before calling this.
    QList<qint64> stored()
    {
        s.cnn.close();
        return storedTts(path);
    }

    // Declared before the session on purpose: members are destroyed in reverse order, so the
    // session goes before the directory holding its database is removed.
    QTemporaryDir dir;
    QString path;
    Session s;
};

TEST_F(PruneTest, KeepOnlyDeletesEveryOtherUnitAndEndsOnTheKeptOne)
{
    makeSample(20);
    s.qdmdv.setCurrentRow(s.rowOf(7));
    keepSelectedUnitOnly(s.qdmdv);
    EXPECT_EQ(s.qdmdv.rowCount(), 1);
    EXPECT_EQ(s.qdmdv.asInt64(F::TT), 7);
    EXPECT_EQ(s.qdmdv.recNo(), 1);
    EXPECT_EQ(stored(), QList<qint64>{7});
}

TEST_F(PruneTest, KeepOnlyWithASingleRowDeletesNothing)
{
    makeSample(1);
    keepSelectedUnitOnly(s.qdmdv);
    EXPECT_EQ(stored(), QList<qint64>{1});
}

TEST_F(PruneTest, KeepOnlyTouchesOnlyTheRowsTheFilterShows)
{
    makeSample(30);
    s.qdmdv.setFilterText(QStringLiteral("2")); // 2, 12, 20..29 and any name with a 2
    const QList<qint64> shown = s.tts();
    // 2, 12 and 20 to 29 make twelve rows. Fewer would mean the filter does not match as the test
    // assumes.
    ASSERT_GE(shown.size(), 12);
    s.qdmdv.setCurrentRow(s.rowOf(25));
    keepSelectedUnitOnly(s.qdmdv);
    EXPECT_EQ(s.tts(), QList<qint64>{25});
    // Builds what the file must hold: every hidden unit plus 25. If exactly 12 rows are shown, 11
    // go and 19 stay.
    QList<qint64> expected = range(1, 30);
    for (qint64 tt : shown)
        if (tt != 25)
            expected.removeAll(tt);
    EXPECT_EQ(stored(), expected);
}

// The operator sees what "4." will pack: the hidden units stay in the file.
TEST_F(PruneTest, KeepOnlyUnderASearchTextSaysHowManyUnitsTheFileKeeps)
{
    makeSample(30);
    s.qdmdv.setFilterText(QStringLiteral("2"));
    const int shown = s.qdmdv.rowCount();
    s.qdmdv.setCurrentRow(s.rowOf(25));
    RecordingLog log;
    NoWorkMonitor monitor;
    EXPECT_TRUE(qen::keepSelectedUnitOnly(s.qdmdv, log, monitor).isMade());
    // With 12 of 30 units shown, the three numbers are 11 deleted, 19 left in the file and 18
    // hidden. The 19 counts the kept unit, the 18 does not.
    EXPECT_EQ(log.lines.last(), QStringLiteral("Đã xóa xong %1 đơn vị. File làm việc còn %2 đơn vị (%3 đơn vị bị chuỗi "
                                               "tìm kiếm ẩn đi không bị xóa).")
                                    .arg(shown - 1)
                                    .arg(30 - shown + 1)
                                    .arg(30 - shown));
    EXPECT_EQ(stored().size(), 30 - shown + 1);
}

// A search text typed as base letters and combining marks (some Vietnamese
// keyboards send it so) shows the rows its precomposed twin shows, and "3.1"
// deletes those: here TT 1 and 10 to 19 of "Kế hoạch 1" to "Kế hoạch 30".
TEST_F(PruneTest, KeepOnlyUnderADecomposedSearchTextDeletesWhatItsPrecomposedTwinShows)
{
    QString inserts;
    for (int tt = 1; tt <= 30; ++tt)
        inserts += QStringLiteral("INSERT INTO DMDV VALUES (%1, 'Phòng Tài chính - Kế hoạch %1', 'Sở Y tế', NULL);\n")
                       .arg(tt);
    makeWithoutKey(inserts);
    s.qdmdv.setFilterText(QStringLiteral("hoạch 1"));
    const QList<qint64> precomposed = s.tts();
    ASSERT_EQ(precomposed.size(), 11);
    s.qdmdv.setFilterText(QStringLiteral("hoa\u0323ch 1"));
    ASSERT_EQ(s.tts(), precomposed);
    s.qdmdv.setCurrentRow(s.rowOf(15));
    keepSelectedUnitOnly(s.qdmdv);
    const QList<qint64> left = stored();
    EXPECT_EQ(left.size(), 20);
    EXPECT_TRUE(left.contains(15));
    EXPECT_FALSE(left.contains(1) || left.contains(10) || left.contains(19));
}

// The current row is the kept unit while the deletions run, not the first row.
TEST_F(PruneTest, KeepOnlyKeepsTheKeptUnitCurrentWhileItWorks)
{
    struct Watch : WorkMonitor {
        TUnitDataSet* q;
        QList<qint64> current;
        void pulse() override { current << q->asInt64(F::TT); }
        bool stopRequested() const override { return false; }
    };
    makeSample(8);
    s.qdmdv.setCurrentRow(s.rowOf(6));
    Watch watch;
    // Watch has no initialiser for q, so it must be set before the command makes its first pulse.
    watch.q = &s.qdmdv;
    RecordingLog log;
    qen::keepSelectedUnitOnly(s.qdmdv, log, watch);
    // Round brackets make this six copies of the value 6. Eight units mean seven deletions, and a
    // pulse falls between one deletion and the next, hence six.
    EXPECT_EQ(watch.current, QList<qint64>(6, 6));
    EXPECT_EQ(s.qdmdv.asInt64(F::TT), 6);
}

TEST_F(PruneTest, KeepOnlySavesAnEditFirstAndKeepsThatRow)
{
    makeSample(10);
    s.qdmdv.setCurrentRow(s.rowOf(4));
    s.qdmdv.setValue(F::TEN_CQ1, QStringLiteral("Tên đã sửa"));
    keepSelectedUnitOnly(s.qdmdv);
    EXPECT_EQ(s.qdmdv.state(), TUnitDataSet::State::Browse);
    s.cnn.close();
    // A second session reads the edited name back from the file; stored() would give only the TTs.
    Session check(path);
    check.open();
    ASSERT_EQ(check.tts(), QList<qint64>{4});
    EXPECT_EQ(check.qdmdv.asString(F::TEN_CQ1), QStringLiteral("Tên đã sửa"));
}

TEST_F(PruneTest, KeepOnlySavesANewRowFirstAndKeepsOnlyIt)
{
    makeSample(10);
    s.qdmdv.setCurrentRow(3);
    s.qdmdv.insert();
    // 999 lies outside the sample's 1 to 10, so the new row cannot be mistaken for an existing
    // unit.
    s.qdmdv.setValue(F::TT, 999);
    s.qdmdv.setValue(F::TEN_CQ1, QStringLiteral("Đơn vị mới"));
    keepSelectedUnitOnly(s.qdmdv);
    EXPECT_EQ(s.tts(), QList<qint64>{999});
    EXPECT_EQ(stored(), QList<qint64>{999});
}

TEST_F(PruneTest, KeepOnlyWithoutTtFailsWithNothingChanged)
{
    makeSample(10);
    // Both cases below end in this same error, since a new row without TT and a list without rows
    // each yield a null TT.
    const QString conversion = QStringLiteral("Could not convert variant of type (Null) into type (Int64)");
    // A new row whose TT is still empty.
    s.qdmdv.append();
    s.qdmdv.setValue(F::TEN_CQ1, QStringLiteral("chưa có TT"));
    EXPECT_EQ(errorOf([&] { keepSelectedUnitOnly(s.qdmdv); }), conversion);
    // The failed command leaves the unsaved row in place with its input, so the test has to cancel
    // it before going on.
    EXPECT_EQ(s.qdmdv.state(), TUnitDataSet::State::Insert);
    s.qdmdv.cancel();
    // A list that the search text empties.
    s.qdmdv.setFilterText(QStringLiteral("không khớp đơn vị nào"));
    EXPECT_EQ(errorOf([&] { keepSelectedUnitOnly(s.qdmdv); }), conversion);
    EXPECT_EQ(stored(), range(1, 10));
}

TEST_F(PruneTest, KeepOnlyKeepsExactDuplicates)
{
    // The two 5s agree in TT and in both names, so both stay. Row 7 has the same names but another
    // TT, and goes.
    makeWithoutKey(QStringLiteral("INSERT INTO DMDV VALUES (5, 'Sở A', 'Bộ B', NULL);\n"
                                  "INSERT INTO DMDV VALUES (6, 'Sở C', 'Bộ B', NULL);\n"
                                  "INSERT INTO DMDV VALUES (5, 'Sở A', 'Bộ B', NULL);\n"
                                  "INSERT INTO DMDV VALUES (7, 'Sở A', 'Bộ B', NULL);\n"));
    keepSelectedUnitOnly(s.qdmdv);
    EXPECT_EQ(s.tts(), (QList<qint64>{5, 5}));
    EXPECT_EQ(stored(), (QList<qint64>{5, 5}));
}

// A row sharing the kept TT but not its names would be deleted by TT,
// taking the kept unit with it: refused before anything is deleted.
TEST_F(PruneTest, KeepOnlyRefusesWhenAnotherShownRowSharesTheKeptTt)
{
    // Near twins of the kept row, differing only in letter case, in a trailing blank in either
    // name, or in a NULL. Each must count as a different unit.
    const char* const others[] = {"'sở a', 'Bộ B'", "'Sở A ', 'Bộ B'", "'Sở A', 'Bộ B '", "'Sở A', NULL"};
    for (const char* other : others) {
        // Each pass gets its own directory and file. stored() at the end of the pass closes the
        // connection before the directory is removed.
        QTemporaryDir d;
        path = d.filePath(QStringLiteral("x.fdb"));
        makeWithoutKey(QStringLiteral("INSERT INTO DMDV VALUES (8, 'Sở X', 'Bộ Y', NULL);\n"
                                      "INSERT INTO DMDV VALUES (5, 'Sở A', 'Bộ B', NULL);\n"
                                      "INSERT INTO DMDV VALUES (5, %1, NULL);\n")
                           .arg(QString::fromUtf8(other)));
        // Rows count from 0, so this is the first of the two rows with TT 5, after the 8.
        s.qdmdv.setCurrentRow(1);
        const QString err = errorOf([&] { keepSelectedUnitOnly(s.qdmdv); });
        EXPECT_TRUE(err.startsWith(QStringLiteral("Không thể giữ lại đơn vị TT = 5"))) << err.toStdString();
        EXPECT_EQ(stored(), (QList<qint64>{5, 5, 8})) << other;
    }
}

// Deleting by TT must not reach a row the search text hides.
TEST_F(PruneTest, KeepOnlyRefusesWhenAHiddenRowSharesADeletedTt)
{
    makeWithoutKey(QStringLiteral("INSERT INTO DMDV VALUES (1, 'Sở A', 'Bộ B', NULL);\n"
                                  "INSERT INTO DMDV VALUES (2, 'Sở A', 'Bộ B', NULL);\n"
                                  "INSERT INTO DMDV VALUES (2, 'Phòng ẩn', 'Bộ B', NULL);\n"));
    s.qdmdv.setFilterText(QStringLiteral("Sở A"));
    // Confirms that the second row with TT 2 really is hidden; without that the refusal below
    // would not be tested.
    ASSERT_EQ(s.tts(), (QList<qint64>{1, 2}));
    RecordingLog log;
    NoWorkMonitor monitor;
    const QString err = errorOf([&] { qen::keepSelectedUnitOnly(s.qdmdv, log, monitor); });
    EXPECT_TRUE(err.contains(QStringLiteral("TT = 2 (\"Phòng ẩn\") đang bị ẩn bởi chuỗi tìm kiếm")))
        << err.toStdString();
    // Not even the starting line is logged, so the check comes before the work is announced.
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_EQ(s.tts(), (QList<qint64>{1, 2}));
    EXPECT_EQ(stored(), (QList<qint64>{1, 2, 2}));
}

// Twins that are all deleted go in one statement, as many rows as the list held.
TEST_F(PruneTest, KeepOnlyDeletesRowsSharingATtWhenAllOfThemGo)
{
    makeWithoutKey(QStringLiteral("INSERT INTO DMDV VALUES (1, 'Sở A', 'Bộ B', NULL);\n"
                                  "INSERT INTO DMDV VALUES (3, 'Sở C', 'Bộ B', NULL);\n"
                                  "INSERT INTO DMDV VALUES (3, 'Sở D', 'Bộ B', NULL);\n"
                                  "INSERT INTO DMDV VALUES (4, 'Sở E', 'Bộ B', NULL);\n"));
    RecordingLog log;
    NoWorkMonitor monitor;
    qen::keepSelectedUnitOnly(s.qdmdv, log, monitor);
    EXPECT_EQ(s.tts(), QList<qint64>{1});
    // The count is of rows, not of distinct TTs: two rows with TT 3 and one with TT 4 make 3.
    EXPECT_EQ(log.lines.last(), QStringLiteral("Đã xóa xong 3 đơn vị."));
    EXPECT_EQ(stored(), QList<qint64>{1});
}

TEST_F(PruneTest, KeepOnlyLogsItsStartAndEnd)
{
    makeSample(12);
    s.qdmdv.setCurrentRow(s.rowOf(5));
    RecordingLog log;
    NoWorkMonitor monitor;
    qen::keepSelectedUnitOnly(s.qdmdv, log, monitor);
    // The whole log is compared, so a line added per deletion would fail here.
    EXPECT_EQ(log.lines, (QStringList{QStringLiteral("Bắt đầu xóa 11 đơn vị, giữ lại đơn vị TT = 5 (nhấn Esc để dừng)..."),
                                      QStringLiteral("Đã xóa xong 11 đơn vị.")}));
}

// Esc stops after the row being deleted; the list still matches the file.
TEST_F(PruneTest, KeepOnlyStopsWhenAskedAndKeepsWhatItDeleted)
{
    makeSample(10);
    s.qdmdv.setCurrentRow(s.rowOf(6));
    RecordingLog log;
    StopAfter monitor(3);
    qen::keepSelectedUnitOnly(s.qdmdv, log, monitor);
    // Units 1, 2 and 3 go before the stop. Of the nine to delete six remain, and with the kept 6
    // the list holds seven.
    EXPECT_EQ(s.tts(), (QList<qint64>{4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(s.qdmdv.asInt64(F::TT), 6); // ready for another run
    EXPECT_EQ(log.lines.last(), QStringLiteral("Đã dừng theo yêu cầu: đã xóa 3/9 đơn vị, còn 6 đơn vị chưa xóa."));
    EXPECT_EQ(stored(), (QList<qint64>{4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(PruneTest, KeepOnlyStopsOnAnEngineErrorWithEarlierDeletionsCommitted)
{
    qen::test::makeSampleDb(path, 15, 200);
    // The trigger must exist before the session opens, so the steps of makeSample are done
    // separately here. SET TERM lets the trigger body contain semicolons without isql ending the
    // statement at the first one.
    qen::test::runIsql(path, QStringLiteral("CREATE EXCEPTION E_KHOA 'Don vi dang bi khoa';\n"
                                            "SET TERM ^;\n"
                                            "CREATE TRIGGER DMDV_KHOA FOR DMDV BEFORE DELETE AS BEGIN\n"
                                            "  IF (OLD.TT = 10) THEN EXCEPTION E_KHOA;\n"
                                            "END^\n"
                                            "SET TERM ;^\n"
                                            "COMMIT;\n"));
    s.cnn.setDatabase(path);
    s.open();
    ASSERT_EQ(s.tts(), range(1, 15)); // the scan order is the stored order
    s.qdmdv.setCurrentRow(s.rowOf(1));
    const QString err = errorOf([&] { keepSelectedUnitOnly(s.qdmdv); });
    EXPECT_TRUE(err.contains(QStringLiteral("Don vi dang bi khoa"))) << err.toStdString();
    // After the error the current row is the one that could not be deleted, not the kept unit 1.
    // Units 2 to 9 were already gone by then.
    EXPECT_EQ(s.qdmdv.asInt64(F::TT), 10);
    EXPECT_EQ(stored(), QList<qint64>{1} + range(10, 15));
}

TEST_F(PruneTest, DeleteSelectedCommitsAndRefusesAnEmptyList)
{
    makeSample(6);
    s.qdmdv.setCurrentRow(s.rowOf(3));
    // Read before the deletion, because afterwards the current row is another unit.
    const QString name = s.qdmdv.asString(F::TEN_CQ1);
    RecordingLog log;
    EXPECT_TRUE(qen::deleteSelectedUnit(s.qdmdv, log).isMade());
    EXPECT_EQ(log.lines, QStringList{QStringLiteral("Đã xóa đơn vị TT = 3 (\"%1\").").arg(name)});
    EXPECT_EQ(s.qdmdv.rowCount(), 5);
    EXPECT_EQ(s.qdmdv.asInt64(F::TT), 4) << "the row that followed";

    // On a new row only that row goes.
    s.qdmdv.insert();
    s.qdmdv.setValue(F::TT, 77);
    deleteSelectedUnit(s.qdmdv);
    // The insertion made six rows and the deletion brings it back to five, so no stored unit was
    // lost with the new row.
    EXPECT_EQ(s.qdmdv.rowCount(), 5);

    s.qdmdv.setFilterText(QStringLiteral("không khớp đơn vị nào"));
    // An empty list gives a different error here than in the keep command, which fails on the null
    // TT.
    EXPECT_EQ(errorOf([&] { deleteSelectedUnit(s.qdmdv); }),
              QStringLiteral("qdmdv: Cannot perform this operation on an empty dataset"));
    EXPECT_EQ(stored(), (QList<qint64>{1, 2, 4, 5, 6}));
}

TEST_F(PruneTest, BothDoNothingBeforeOpen)
{
    // Only the file is made; the session gets no database path and is not opened. The TTs are
    // therefore read directly, with no connection to close first.
    qen::test::makeSampleDb(path, 3, 100);
    EXPECT_NO_THROW(keepSelectedUnitOnly(s.qdmdv));
    EXPECT_NO_THROW(deleteSelectedUnit(s.qdmdv));
    EXPECT_EQ(storedTts(path), range(1, 3));
}

} // namespace
