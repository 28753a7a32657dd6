/*
 * Runs the dataset, its statements and its connection against real Firebird files created for each
 * test. A Session bundles connection, transaction and dataset; a test edits through it, then
 * checks the file through something independent, such as a second Session, isql or readBlob. That
 * second look matters because the dataset's own list could show a change that was never committed.
 * Most sessions are therefore closed, by scope or explicitly, before the file is checked. Tables
 * without a key and tables with the wrong columns cover the cases the dataset has to refuse.
 */
#include "blob_reader.h"
#include "data/client_library.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "common/errors.h"
#include "data/firebird_unit_store.h"
#include "data/named_params.h"
#include "sample_db.h"
#include "session.h"
#include "data/transaction.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>

using namespace qen;
using qen::test::errorOf;
using qen::test::kTestPassword;
using qen::test::Session;

namespace {

// Gives each test its own file with 30 units, TT 1 to 30, and 3000 bytes of DULIEU in each, so
// tests may change or delete rows freely.
class DataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test works on a path in a
        // directory that was not created.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("ZAVEZO10.E"));
        qen::test::makeSampleDb(path, 30, 3000);
    }

    // What a fresh connection finds in the file.
    QList<qint64> storedTts()
    {
        Session s(path);
        s.open();
        return s.tts();
    }

    // Deletes the directory and the database in it when the fixture goes, so path is valid only as
    // long as this member lives.
    QTemporaryDir dir;
    QString path;
};

// The names come back in the order of the question marks, which is what lets values be bound by
// position. TT and Old_TT are separate entries: the update sets the new key and finds the row by
// the old one.
TEST(NamedParams, StatementsMapToPositionalParameters)
{
    struct Case {
        QString sql;
        QString positional;
        QStringList names;
    };
    // The last case holds colons inside a string literal and a quoted identifier. Both must stay
    // as they are, and only :B becomes a parameter.
    const Case cases[] = {
        {FirebirdUnitStore::kInsertSql,
         QStringLiteral("INSERT INTO DMDV\n  (TT, TEN_CQ1, TEN_CQ2, DULIEU)\nVALUES\n  (?, ?, ?, ?)"),
         {"TT", "TEN_CQ1", "TEN_CQ2", "DULIEU"}},
        {FirebirdUnitStore::kUpdateSql,
         QStringLiteral("UPDATE DMDV\nSET\n  TT = ?, TEN_CQ1 = ?, TEN_CQ2 = ?, DULIEU = ?\nWHERE\n  TT = ?"),
         {"TT", "TEN_CQ1", "TEN_CQ2", "DULIEU", "Old_TT"}},
        {FirebirdUnitStore::kDeleteSql, QStringLiteral("DELETE FROM DMDV\nWHERE\n  TT = ?"), {"Old_TT"}},
        {QStringLiteral("SELECT ':A', \"x:y\" FROM T WHERE A = :B"),
         QStringLiteral("SELECT ':A', \"x:y\" FROM T WHERE A = ?"),
         {"B"}},
    };
    for (const Case& c : cases) {
        const PositionalSql p = toPositional(c.sql);
        EXPECT_EQ(p.sql, c.positional);
        EXPECT_EQ(p.names, c.names);
    }
}

// Every row of the file as isql-fb reads it: TT to its names, the length
// and the hash of DULIEU.
QMap<qint64, QString> storedRows(const QString& path)
{
    // The coalesce calls keep a row readable when a column is NULL, because concatenating NULL
    // would make the whole line NULL. A NULL blob reads as length -1 and hash 0, which sets it
    // apart from an empty one of length 0.
    const QString out = qen::test::runIsql(
        path, QStringLiteral("set heading off;\n"
                             "select TT || '|' || coalesce(TEN_CQ1, '<null>') || '|' || coalesce(TEN_CQ2, '<null>')"
                             " || '|' || coalesce(octet_length(DULIEU), -1) || '|' || coalesce(hash(DULIEU), 0)"
                             " from DMDV;\n"));
    QMap<qint64, QString> rows;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QString row = line.trimmed();
        // isql pads its output and adds blank lines, so lines are trimmed and empty ones skipped.
        // The key is the part before the first bar; the value keeps the rest, such as
        // "name|parent|3000|hash".
        if (!row.isEmpty())
            rows.insert(row.section(u'|', 0, 0).toLongLong(), row.section(u'|', 1));
    }
    return rows;
}

// What the statements do to the file: each changes the row meant and no
// other, and an update carries the blob over unread.
TEST_F(DataSetTest, StatementsChangeExactlyTheRowsMeant)
{
    using Rows = QMap<qint64, QString>;
    // run changes the file through the store and expect makes the same change to the rows read
    // beforehand. Comparing the whole maps afterwards also reveals a change to a row that was not
    // meant.
    struct Case {
        const char* name;
        std::function<void(UnitStore&, const UnitRow&)> run; // given the stored row of TT 7
        std::function<void(Rows&)> expect;
    };
    // Takes the row by value, so the stored row stays as it was read and can still be passed as
    // the old one.
    const auto named = [](UnitRow row, const char* ten1) {
        row.values[UnitFields::TEN_CQ1] = QString::fromUtf8(ten1);
        return row;
    };
    const Case cases[] = {
        {"insert",
         [](UnitStore& store, const UnitRow&) {
             // TEN_CQ1 and DULIEU are left unset and must arrive as NULL, which the expected text
             // "<null>|Đơn vị mới|-1|0" states column by column.
             UnitRow fresh;
             fresh.values[UnitFields::TT] = QVariant::fromValue<qint64>(500);
             fresh.values[UnitFields::TEN_CQ2] = QStringLiteral("Đơn vị mới");
             store.insert(fresh);
         },
         [](Rows& rows) { rows.insert(500, QStringLiteral("<null>|Đơn vị mới|-1|0")); }},
        {"update",
         [&](UnitStore& store, const UnitRow& seven) { store.update(named(seven, "Sở đã sửa"), seven); },
         [](Rows& rows) { rows[7] = QStringLiteral("Sở đã sửa|") + rows[7].section(u'|', 1); }},
        {"update of the key",
         [](UnitStore& store, const UnitRow& seven) {
             // Only the key differs. The old row passed second still has TT 7, by which the
             // statement finds it, and names, blob length and hash must move unchanged to 1007.
             UnitRow moved = seven;
             moved.values[UnitFields::TT] = QVariant::fromValue<qint64>(1007);
             store.update(moved, seven);
         },
         [](Rows& rows) { rows.insert(1007, rows.take(7)); }},
        {"delete", [](UnitStore& store, const UnitRow& seven) { store.remove(seven, 1); },
         [](Rows& rows) { rows.remove(7); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on its own copy of the sample, so one case's change cannot affect the
        // next.
        QTemporaryDir d;
        const QString file = d.filePath(QStringLiteral("ZAVEZO10.E"));
        ASSERT_TRUE(QFile::copy(path, file));
        Rows expected = storedRows(file);
        ASSERT_EQ(expected.size(), 30);
        c.expect(expected);
        {
            // The scope ends the session before isql reads the file again, so the comparison sees
            // what was committed.
            Session s(file);
            s.cnn.open();
            FirebirdUnitStore store(s.cnn, s.trans, QStringLiteral("qdmdv"));
            const UnitRows read = store.readAll();
            // Rows are searched by TT instead of by position, since nothing here fixes the order
            // in which the store reads them. The iterator points into read, which has to stay
            // alive until the statement has run.
            const auto seven = std::find_if(read.begin(), read.end(), [](const std::unique_ptr<UnitRow>& r) {
                return r->values[UnitFields::TT].toLongLong() == 7;
            });
            ASSERT_NE(seven, read.end());
            c.run(store, **seven);
            // The store uses the connection and transaction of the session, so it is closed first.
            store.close();
            s.cnn.close();
        }
        EXPECT_EQ(storedRows(file), expected);
    }
}

// Checks the open dataset without changing it: the number of rows, the starting position, what
// each kind of field reads as, and a walk from first to last.
TEST_F(DataSetTest, ListsEveryUnitWithFixedFields)
{
    Session s(path);
    s.open();
    auto& q = s.qdmdv;
    EXPECT_EQ(q.state(), TUnitDataSet::State::Browse);
    ASSERT_EQ(q.rowCount(), 30);
    // Thirty distinct values out of thirty rows rule out a row listed twice in place of another.
    QSet<qint64> seen;
    for (qint64 tt : s.tts())
        seen.insert(tt);
    EXPECT_EQ(seen.size(), 30);
    EXPECT_TRUE(seen.contains(1) && seen.contains(30));

    // Record numbers count from 1 while rows count from 0, so the first row is record 1.
    EXPECT_EQ(q.recNo(), 1);
    EXPECT_TRUE(q.bof());
    EXPECT_FALSE(q.eof());
    EXPECT_FALSE(q.asString(TUnitDataSet::TEN_CQ1).isEmpty());
    EXPECT_EQ(q.value(TUnitDataSet::DULIEU).toByteArray().size(), 8); // the id, not the content
    EXPECT_EQ(q.displayText(0, TUnitDataSet::DULIEU), QStringLiteral("(BLOB)"));
    EXPECT_EQ(TUnitDataSet::fieldIndex(QStringLiteral("MA_DVSDNS")), -1);

    int walked = 0;
    // eof is set only when next() is called on the last row, not on arriving there. The body
    // therefore still runs for row 30, and the current record remains 30 after the loop.
    for (q.first(); !q.eof(); q.next())
        ++walked;
    EXPECT_EQ(walked, 30);
    EXPECT_EQ(q.recNo(), 30);
}

// The list holds only the blob's id, so an update sends that id back without having read the
// content. This shows that the content survives both an ordinary edit and a change of key.
TEST_F(DataSetTest, EditIsCommittedAndKeepsBlobContent)
{
    // Read before any edit, as the reference for the comparison at the end. The size check makes
    // sure that real content is compared and not two empty arrays.
    const QByteArray blob5 = qen::test::readBlob(path, 5);
    const QByteArray blob6 = qen::test::readBlob(path, 6);
    ASSERT_EQ(blob5.size(), 3000);
    {
        Session s(path);
        s.open();
        auto& q = s.qdmdv;
        q.setCurrentRow(s.rowOf(5));
        const QString before = q.asString(TUnitDataSet::TEN_CQ1);
        q.edit();
        q.setValue(TUnitDataSet::TEN_CQ1, QStringLiteral("Phòng Tài chính - Kế hoạch"));
        EXPECT_TRUE(q.modified());
        // oldValue keeps the stored value for as long as the edit is open, independent of what is
        // typed.
        EXPECT_EQ(q.oldValue(TUnitDataSet::TEN_CQ1).toString(), before);
        q.post();
        EXPECT_EQ(q.state(), TUnitDataSet::State::Browse);

        // A second edit after the first commit, changing the key through Old_TT.
        q.setCurrentRow(s.rowOf(6));
        // There is no edit() before this: setting a value in Browse opens the edit by itself, as
        // the state check shows. The text "1006" is converted to the field's integer type.
        q.setValue(TUnitDataSet::TT, QStringLiteral("1006"));
        EXPECT_EQ(q.state(), TUnitDataSet::State::Edit);
        EXPECT_EQ(q.oldValue(TUnitDataSet::TT).toLongLong(), 6);
        q.post();
    }
    Session check(path);
    check.open();
    ASSERT_GE(check.rowOf(5), 0);
    EXPECT_EQ(check.qdmdv.displayText(check.rowOf(5), TUnitDataSet::TEN_CQ1),
              QStringLiteral("Phòng Tài chính - Kế hoạch"));
    // The old key must be gone as well as the new one present; otherwise the change of key would
    // have added a row.
    EXPECT_EQ(check.rowOf(6), -1);
    EXPECT_GE(check.rowOf(1006), 0);
    check.cnn.close();
    EXPECT_EQ(qen::test::readBlob(path, 5), blob5);
    EXPECT_EQ(qen::test::readBlob(path, 1006), blob6);
}

// The sample's units share a few parent names (TEN_CQ2), which the list reads
// into one shared string each: every row still reads what isql-fb reads, and
// an edit of one row's name leaves the others that had it.
TEST_F(DataSetTest, RepeatedNamesReadAsStoredAndEditOneRowOnly)
{
    // The reference is read by isql before the session opens, so the expected names do not come
    // from the code being tested.
    const QMap<qint64, QString> stored = storedRows(path);
    Session s(path);
    s.open();
    auto& q = s.qdmdv;
    QMap<QString, QList<int>> byParent;
    for (int row = 0; row < q.rowCount(); ++row) {
        const qint64 tt = q.value(row, TUnitDataSet::TT).toLongLong();
        const QStringList fields = stored.value(tt).split(u'|');
        // A TT unknown to isql gives an empty string, which splits into a single part. Stopping
        // here keeps fields[1] below from reading past the end.
        ASSERT_GE(fields.size(), 2) << tt;
        EXPECT_EQ(q.displayText(row, TUnitDataSet::TEN_CQ1), fields[0]) << tt;
        EXPECT_EQ(q.displayText(row, TUnitDataSet::TEN_CQ2), fields[1]) << tt;
        byParent[fields[1]].append(row);
    }
    // Looks for a parent name used by at least two rows. Iterating a QMap yields its values, so
    // the name itself is taken from the iterator's key().
    const auto shared = std::find_if(byParent.begin(), byParent.end(), [](const QList<int>& rows) {
        return rows.size() > 1;
    });
    ASSERT_NE(shared, byParent.end());
    const QString name = shared.key();
    // Two rows with the same name: one is edited, and the other must keep the name although both
    // may refer to the same string data.
    const int edited = shared->at(0), other = shared->at(1);
    q.setCurrentRow(edited);
    q.setValue(TUnitDataSet::TEN_CQ2, QStringLiteral("Cơ quan khác"));
    q.post();
    EXPECT_EQ(q.displayText(edited, TUnitDataSet::TEN_CQ2), QStringLiteral("Cơ quan khác"));
    EXPECT_EQ(q.displayText(other, TUnitDataSet::TEN_CQ2), name);
    // Read before the connection closes, because closing it empties the dataset.
    const qint64 otherTt = q.value(other, TUnitDataSet::TT).toLongLong();
    s.cnn.close();
    EXPECT_EQ(storedRows(path).value(otherTt), stored.value(otherTt));
}

// Takes a new row from insertion through a refused post to a successful one, then checks it from
// outside the session.
TEST_F(DataSetTest, NewRowNeedsTtThenIsCommitted)
{
    {
        Session s(path);
        s.open();
        auto& q = s.qdmdv;
        q.setCurrentRow(3);
        q.insert();
        EXPECT_EQ(q.state(), TUnitDataSet::State::Insert);
        // The new row takes position 3 and pushes the former row 3 down. It counts among the rows
        // at once, so the total is 31 before anything is stored.
        EXPECT_EQ(q.currentRow(), 3);
        EXPECT_EQ(q.rowCount(), 31);
        q.setValue(TUnitDataSet::TEN_CQ1, QStringLiteral("Đơn vị mới"));
        EXPECT_EQ(errorOf([&] { q.post(); }), QStringLiteral("Field 'TT' must have a value"));
        EXPECT_EQ(q.state(), TUnitDataSet::State::Insert); // still open for correction
        EXPECT_EQ(q.asString(TUnitDataSet::TEN_CQ1), QStringLiteral("Đơn vị mới"));
        q.setValue(TUnitDataSet::TT, 500);
        q.post();
        EXPECT_EQ(q.state(), TUnitDataSet::State::Browse);
        EXPECT_EQ(q.rowCount(), 31);
        // After the post the row stays where it was typed. It is not moved to the place its TT of
        // 500 would have in order.
        EXPECT_EQ(q.value(3, TUnitDataSet::TT).toLongLong(), 500);
    }
    // An independent reader sees it.
    const QString out = qen::test::runIsql(path, QStringLiteral("SELECT TEN_CQ1, DULIEU FROM DMDV WHERE TT = 500;\n"));
    EXPECT_TRUE(out.contains(QStringLiteral("Đơn vị mới"))) << out.toStdString();
    // DULIEU was never set and must be stored as NULL, not as an empty blob.
    EXPECT_TRUE(out.contains(QStringLiteral("<null>"))) << out.toStdString();
}

// Here it is the engine that refuses the post, through the key on TT, not a check on the typed
// values. The edit must stay open, the old values must be kept, and the session must go on
// working.
TEST_F(DataSetTest, FailedPostKeepsStoredRowAndRowOpen)
{
    Session s(path);
    s.open();
    auto& q = s.qdmdv;
    q.setCurrentRow(s.rowOf(1));
    const QString name = q.asString(TUnitDataSet::TEN_CQ1);
    q.setValue(TUnitDataSet::TT, 2); // taken
    q.setValue(TUnitDataSet::TEN_CQ1, QStringLiteral("x"));
    const QString err = errorOf([&] { q.post(); });
    EXPECT_TRUE(err.contains(QStringLiteral("PRIMARY or UNIQUE KEY"))) << err.toStdString();
    EXPECT_EQ(q.state(), TUnitDataSet::State::Edit);
    // The old key has to remain 1 after the failure. A corrected second post finds its row by it,
    // and with 2 it would change someone else's row.
    EXPECT_EQ(q.oldValue(TUnitDataSet::TT).toLongLong(), 1);
    EXPECT_EQ(q.oldValue(TUnitDataSet::TEN_CQ1).toString(), name);
    // cancel() brings back the stored values of both fields, so the TT that failed is no longer
    // shown.
    q.cancel();
    EXPECT_EQ(q.asInt64(TUnitDataSet::TT), 1);
    EXPECT_EQ(q.asString(TUnitDataSet::TEN_CQ1), name);

    // A duplicate new row fails the same way and stays typed in.
    q.append();
    q.setValue(TUnitDataSet::TT, 7);
    EXPECT_TRUE(errorOf([&] { q.post(); }).contains(QStringLiteral("PRIMARY or UNIQUE KEY")));
    EXPECT_EQ(q.state(), TUnitDataSet::State::Insert);
    q.cancel();
    // Cancelling an insert removes the typed row, so the count falls from 31 back to 30.
    EXPECT_EQ(q.rowCount(), 30);

    // The connection is still usable after the failures.
    q.setCurrentRow(s.rowOf(3));
    q.setValue(TUnitDataSet::TEN_CQ2, QStringLiteral("sau lỗi"));
    q.post();
    s.cnn.close();
    Session check(path);
    check.open();
    // The fresh session shows both sides: the later edit of TT 3 was committed, and nothing of the
    // failed edit of TT 1 was.
    EXPECT_EQ(check.qdmdv.displayText(check.rowOf(3), TUnitDataSet::TEN_CQ2), QStringLiteral("sau lỗi"));
    EXPECT_EQ(check.qdmdv.displayText(check.rowOf(1), TUnitDataSet::TEN_CQ1), name);
}

// Covers the three outcomes of a delete: a row with a follower, the last row, and a new row that
// was never stored.
TEST_F(DataSetTest, DeleteIsCommittedAndMovesToTheFollowingRow)
{
    {
        Session s(path);
        s.open();
        auto& q = s.qdmdv;
        q.setCurrentRow(4);
        const qint64 gone = q.asInt64(TUnitDataSet::TT);
        // Row 5 moves up to row 4 after the delete, so its TT is noted beforehand to recognise it.
        const qint64 follower = q.value(5, TUnitDataSet::TT).toLongLong();
        q.remove();
        EXPECT_EQ(q.rowCount(), 29);
        EXPECT_EQ(q.asInt64(TUnitDataSet::TT), follower);
        EXPECT_FALSE(q.eof());
        EXPECT_EQ(s.rowOf(gone), -1);

        q.last();
        // The last row has no follower, so the cursor falls back to the row before it and eof is
        // set, unlike in the first delete.
        const qint64 beforeLast = q.value(q.rowCount() - 2, TUnitDataSet::TT).toLongLong();
        q.setCurrentRow(q.rowCount() - 1);
        q.remove();
        EXPECT_TRUE(q.eof());
        EXPECT_EQ(q.asInt64(TUnitDataSet::TT), beforeLast);

        // While a new row is typed, delete drops that row only.
        q.append();
        q.setValue(TUnitDataSet::TT, 900);
        // The appended TT 900 exists only in the edit buffer, so no stored row may go with it: 30
        // less the two real deletes leaves 28, in the list and in the file.
        q.remove();
        EXPECT_EQ(q.state(), TUnitDataSet::State::Browse);
        EXPECT_EQ(q.rowCount(), 28);
    }
    EXPECT_EQ(storedTts().size(), 28);
}

// Statements find their row by TT: on a table without a key where TT
// repeats, an edit or delete of one row would reach its twins.
TEST(DataSetTwins, EditAndDeleteOfARowWhoseTtRepeatsAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("twins.fdb"));
    // No primary key is declared, so the engine itself accepts TT 1 twice. The refusals below must
    // therefore come from the program.
    qen::test::makeDbWithDdl(path, QStringLiteral("CREATE TABLE DMDV (TT BIGINT, TEN_CQ1 VARCHAR(100),"
                                                  " TEN_CQ2 VARCHAR(100), DULIEU BLOB);\n"
                                                  "INSERT INTO DMDV VALUES (1, 'Một', NULL, NULL);\n"
                                                  "INSERT INTO DMDV VALUES (1, 'Hai', NULL, NULL);\n"
                                                  "INSERT INTO DMDV VALUES (2, 'Ba', NULL, NULL);\n"));
    const QString before = qen::test::unitsDigest(path);
    {
        Session s(path);
        s.open();
        auto& q = s.qdmdv;
        // Row 1 is "Hai", the second of the two rows with TT 1. The message counts the rows other
        // than the edited one, hence 1.
        q.setCurrentRow(1);
        q.setValue(TUnitDataSet::TEN_CQ1, QStringLiteral("Hai đã sửa"));
        const QString err = errorOf([&] { q.post(); });
        EXPECT_TRUE(err.startsWith(QStringLiteral("Không lưu được thay đổi: còn 1 dòng khác cùng TT = 1")))
            << err.toStdString();
        // As with an error from the engine, a refused post leaves the edit open; cancel() then
        // restores "Hai".
        EXPECT_EQ(q.state(), TUnitDataSet::State::Edit);
        q.cancel();
        EXPECT_EQ(q.asString(TUnitDataSet::TEN_CQ1), QStringLiteral("Hai"));
        EXPECT_TRUE(errorOf([&] { q.remove(); }).startsWith(QStringLiteral("Không xóa được đơn vị TT = 1")));
        EXPECT_EQ(q.rowCount(), 3);

        // A row that really has its TT alone is changed as usual.
        q.setCurrentRow(2);
        // Row 2 has TT 2 to itself, so the delete goes through. This shows that the rule looks at
        // the row in hand and not at whether the table has twins somewhere.
        q.remove();
        EXPECT_EQ(q.rowCount(), 2);
    }
    // The digest must differ because TT 2 was deleted, while the names of the two twins are still
    // found once each.
    EXPECT_NE(qen::test::unitsDigest(path), before);
    EXPECT_EQ(qen::test::unitsDigest(path).count(QStringLiteral("Một")), 1);
    EXPECT_EQ(qen::test::unitsDigest(path).count(QStringLiteral("Hai")), 1);
}

// A twin the list does not know of (added by another attachment after the
// list was read): the engine's count of changed rows catches it, and the
// statement is undone.
TEST(DataSetTwins, StatementReachingMoreRowsThanMeantIsUndone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("late-twin.fdb"));
    qen::test::makeDbWithDdl(path, QStringLiteral("CREATE TABLE DMDV (TT BIGINT, TEN_CQ1 VARCHAR(100),"
                                                  " TEN_CQ2 VARCHAR(100), DULIEU BLOB);\n"
                                                  "INSERT INTO DMDV VALUES (1, 'Một', NULL, NULL);\n"
                                                  "INSERT INTO DMDV VALUES (2, 'Hai', NULL, NULL);\n"));
    // This session has to read its list before the other one adds the twin. The check against the
    // list then finds TT 1 only once and lets the statement go out.
    Session s(path);
    s.open();
    {
        // A second session commits another row with TT 1 and closes. The list in the first session
        // is not told and still has two rows.
        Session other(path);
        other.open();
        other.qdmdv.append();
        other.qdmdv.setValue(TUnitDataSet::TT, 1);
        other.qdmdv.setValue(TUnitDataSet::TEN_CQ1, QStringLiteral("Bản sau"));
        other.qdmdv.post();
    }
    auto& q = s.qdmdv;
    q.setCurrentRow(0);
    // In the file the update now matches two rows where one was meant. The number in the error is
    // the engine's count, and undoing the statement leaves both rows as they were.
    q.setValue(TUnitDataSet::TEN_CQ1, QStringLiteral("Một đã sửa"));
    EXPECT_EQ(errorOf([&] { q.post(); }),
              QStringLiteral("Lệnh sửa theo TT = 1 đã chạm 2 dòng thay vì 1; đã hủy lệnh, dữ liệu không thay đổi."));
    q.cancel();
    EXPECT_EQ(errorOf([&] { q.remove(); }),
              QStringLiteral("Lệnh xóa theo TT = 1 đã chạm 2 dòng thay vì 1; đã hủy lệnh, dữ liệu không thay đổi."));
    // The list has neither lost the row whose delete was undone nor gained the twin it does not
    // know of.
    EXPECT_EQ(q.rowCount(), 2);
    s.cnn.close();
    const QString stored = qen::test::unitsDigest(path);
    EXPECT_TRUE(stored.contains(QStringLiteral("Một")) && stored.contains(QStringLiteral("Bản sau")))
        << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("đã sửa")));
}

// The table has rows, but a filter that matches none makes the dataset empty while it stays open.
// Operations on the current row must then fail with an error.
TEST_F(DataSetTest, EmptyDatasetErrors)
{
    Session s(path);
    s.open();
    auto& q = s.qdmdv;
    q.setFilterText(QStringLiteral("không có đơn vị nào tên thế này"));
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(q.eof());
    // Record numbers start at 1, so 0 stands for no current row.
    EXPECT_EQ(q.recNo(), 0);
    EXPECT_EQ(errorOf([&] { q.remove(); }), QStringLiteral("qdmdv: Cannot perform this operation on an empty dataset"));
    // Without a current row the value reads as Null, and it is the conversion to an integer that
    // raises the error.
    EXPECT_EQ(errorOf([&] { q.asInt64(TUnitDataSet::TT); }),
              QStringLiteral("Could not convert variant of type (Null) into type (Int64)"));
    // Clearing the text brings all 30 rows back: the filter hid them and removed nothing.
    q.setFilterText(QString());
    EXPECT_EQ(q.rowCount(), 30);
}

// Values are checked when they are set, not when they are posted, so a refused one never enters
// the edit and modified() stays false.
TEST_F(DataSetTest, BadValuesAreRefusedWithNothingChanged)
{
    Session s(path);
    s.open();
    auto& q = s.qdmdv;
    EXPECT_TRUE(errorOf([&] { q.setValue(TUnitDataSet::TT, QStringLiteral("12a")); }).contains(QStringLiteral("12a")));
    EXPECT_TRUE(errorOf([&] { q.setValue(TUnitDataSet::TEN_CQ1, QString(101, u'ệ')); }).contains(QStringLiteral("100")));
    EXPECT_FALSE(q.modified());
    // The limit of 100 counts characters. This one takes three bytes in UTF-8, so the accepted
    // text is 300 bytes long and a limit in bytes would refuse it.
    q.setValue(TUnitDataSet::TEN_CQ1, QString(100, u'ệ')); // exactly the size, in multi-byte characters
    q.post();
    s.cnn.close();
    Session check(path);
    check.open();
    EXPECT_EQ(check.qdmdv.asString(TUnitDataSet::TEN_CQ1), QString(100, u'ệ'));
}

// Compares the filtered dataset with a plain search over a second, unfiltered session, then checks
// that navigation and record numbers cover the matching rows only.
TEST_F(DataSetTest, FilterNarrowsNavigationAndRecordNumbers)
{
    Session s(path);
    s.open();
    auto& q = s.qdmdv;
    // Case-insensitive, anywhere in TT's text or either name.
    const QString name = q.value(0, TUnitDataSet::TEN_CQ1).toString();
    // Five characters from inside the first row's name, in upper case, so a match needs both a
    // search within the text and one that ignores case.
    const QString part = name.mid(2, 5).toUpper();
    for (const QString& text : {part, QStringLiteral("2")}) {
        q.setFilterText(text);
        int expected = 0;
        Session all(path);
        all.open();
        for (int r = 0; r < all.qdmdv.rowCount(); ++r) {
            bool hit = false;
            // The first three fields are TT and the two names. DULIEU is left out, since its
            // display text "(BLOB)" is no content to search.
            for (int f : {0, 1, 2})
                hit = hit || all.qdmdv.displayText(r, f).contains(text, Qt::CaseInsensitive);
            // hit is a bool and adds 1 at most, so a row matching in several fields is counted
            // once.
            expected += hit;
        }
        // The two bounds make sure the text really splits the rows. A filter that did nothing or
        // hid everything could otherwise agree with the count.
        EXPECT_GE(expected, 1);
        EXPECT_LT(expected, 30);
        EXPECT_EQ(q.rowCount(), expected) << text.toStdString();
        int walked = 0;
        for (q.first(); !q.eof(); q.next()) {
            ++walked;
            // Record numbers run 1, 2, 3 over the shown rows without gaps for the hidden ones.
            EXPECT_EQ(q.recNo(), walked);
        }
        EXPECT_EQ(walked, expected);
    }
    // TT matches by its text: 2, 12, 20..29 all pass "2".
    for (qint64 tt : {2, 12, 20, 25, 29})
        EXPECT_GE(s.rowOf(tt), 0) << tt;
}

// A grid follows the dataset through these signals alone, so both their order and the row numbers
// in them matter. The numbers refer to the rows as they stand when the signal is sent.
TEST_F(DataSetTest, ChangeSignalsNameTheRows)
{
    Session s(path);
    s.open();
    auto& q = s.qdmdv;
    QStringList events;
    QObject::connect(&q, &TUnitDataSet::rowInserted, [&](int r) { events << QStringLiteral("ins %1").arg(r); });
    QObject::connect(&q, &TUnitDataSet::rowRemoved, [&](int r) { events << QStringLiteral("rem %1").arg(r); });
    QObject::connect(&q, &TUnitDataSet::reset, [&] { events << QStringLiteral("reset"); });
    QObject::connect(&q, &TUnitDataSet::currentRowChanged, [&](int r) { events << QStringLiteral("cur %1").arg(r); });
    // Noted while this row is at index 4. Once the new row is inserted at 2 it shows at 5, which
    // is the index selected below.
    const qint64 target = q.value(4, TUnitDataSet::TT).toLongLong();
    q.setCurrentRow(2);
    q.insert();
    // Row 5 while the new row shows at 2: the untouched new row goes, and the
    // row that was shown fifth is stored row 4.
    q.setCurrentRow(5);
    EXPECT_EQ(q.asInt64(TUnitDataSet::TT), target);
    q.remove();
    q.setFilterText(QStringLiteral("x"));
    // In order: select 2; insert at 2; then the untouched new row is removed and the target, back
    // at index 4, becomes current; it is deleted and its follower takes index 4; the filter resets
    // the list.
    EXPECT_EQ(events.mid(0, 9),
              (QStringList{"cur 2", "ins 2", "cur 2", "rem 2", "cur 2", "cur 4", "rem 4", "cur 4", "reset"}))
        << events.join(u',').toStdString();
}

// A table definition the dataset must refuse, with a part of the message it must give. The name
// becomes part of the test's name, so it has to be unique and made of letters and digits.
struct BadSchema {
    const char* name;
    const char* ddl;
    const char* error;
};

class OpenErrorTest : public ::testing::TestWithParam<BadSchema> {};

// The connection is opened first and by itself, so the error can only come from opening the
// dataset. The refusal must leave the dataset inactive without closing the connection that others
// may share.
TEST_P(OpenErrorTest, DatasetRefusesAndConnectionStaysOpen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.fdb"));
    qen::test::makeDbWithDdl(path, QString::fromUtf8(GetParam().ddl));
    Session s(path);
    s.cnn.open();
    const QString err = errorOf([&] { s.qdmdv.open(); });
    EXPECT_TRUE(err.contains(QString::fromUtf8(GetParam().error))) << err.toStdString();
    EXPECT_FALSE(s.qdmdv.active());
    EXPECT_TRUE(s.cnn.connected());
}

// Apart from the missing table, each definition departs from the expected columns in one respect:
// type, scale, character set, fixed length, size or a missing column. NUMERIC(18, 2) is there
// because it is kept as a scaled 64-bit integer, so the storage type alone would not tell it from
// BIGINT.
INSTANTIATE_TEST_SUITE_P(
    Schemas, OpenErrorTest,
    ::testing::Values(
        BadSchema{"NoTable", "CREATE TABLE KHAC (A INTEGER);", "Table unknown"},
        BadSchema{"TtInteger",
                  "CREATE TABLE DMDV (TT INTEGER NOT NULL, TEN_CQ1 VARCHAR(100), TEN_CQ2 VARCHAR(100), DULIEU BLOB);",
                  "qdmdv: Type mismatch for field 'TT', expecting: LargeInt actual: Integer"},
        BadSchema{"TtScaled",
                  "CREATE TABLE DMDV (TT NUMERIC(18, 2) NOT NULL, TEN_CQ1 VARCHAR(100), TEN_CQ2 VARCHAR(100), "
                  "DULIEU BLOB);",
                  "qdmdv: Type mismatch for field 'TT', expecting: LargeInt actual: FMTBcd"},
        BadSchema{"NameInBytes",
                  "CREATE TABLE DMDV (TT BIGINT NOT NULL, TEN_CQ1 VARCHAR(100), "
                  "TEN_CQ2 VARCHAR(100) CHARACTER SET OCTETS, DULIEU BLOB);",
                  "qdmdv: Type mismatch for field 'TEN_CQ2', expecting: WideString actual: VarBytes"},
        BadSchema{"NameFixedLength",
                  "CREATE TABLE DMDV (TT BIGINT NOT NULL, TEN_CQ1 CHAR(100), TEN_CQ2 VARCHAR(100), DULIEU BLOB);",
                  "qdmdv: Type mismatch for field 'TEN_CQ1', expecting: WideString actual: FixedWideChar"},
        BadSchema{"ShortName",
                  "CREATE TABLE DMDV (TT BIGINT NOT NULL, TEN_CQ1 VARCHAR(50), TEN_CQ2 VARCHAR(100), DULIEU BLOB);",
                  "qdmdv: Size mismatch for field 'TEN_CQ1', expecting: 100 actual: 50"},
        BadSchema{"DataNotBlob",
                  "CREATE TABLE DMDV (TT BIGINT NOT NULL, TEN_CQ1 VARCHAR(100), TEN_CQ2 VARCHAR(100), DULIEU VARCHAR(10));",
                  "qdmdv: Type mismatch for field 'DULIEU', expecting: Blob actual: WideString"},
        BadSchema{"NoName2", "CREATE TABLE DMDV (TT BIGINT NOT NULL, TEN_CQ1 VARCHAR(100), DULIEU BLOB);",
                  "qdmdv: Field 'TEN_CQ2' not found"}),
    [](const auto& p) { return std::string(p.param.name); });

// Three ways for open() to fail: a file that is no database, a file that does not exist, and a
// client library that cannot be loaded. Each must report its cause and leave the connection
// closed.
TEST(ConnectionTest, FailuresLeaveItClosedAndNeverShowThePassword)
{
    QTemporaryDir dir;
    const QString notDb = dir.filePath(QStringLiteral("ZAVEZO10.E"));
    {
        QFile f(notDb);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 20000 bytes of the same letter give a file that exists and can be read but has no valid
        // database header.
        f.write(QByteArray(20000, 'x'));
    }
    struct Case {
        QString library;
        QString database;
        QString error;
    };
    const Case cases[] = {
        {kClientLibraryName, notDb, QStringLiteral("is not a valid database")},
        {kClientLibraryName, dir.filePath(QStringLiteral("missing.fdb")), QStringLiteral("No such file or directory")},
        {QStringLiteral("libkhongco.so.7"), notDb, QStringLiteral("Cannot load client library: libkhongco.so.7")},
    };
    for (const Case& c : cases) {
        TConnection cnn;
        cnn.setClientLibrary(c.library);
        cnn.setDatabase(c.database);
        // The password is set in each case, so that its absence from the message is a real check
        // and not the result of having none.
        cnn.setPassword(kTestPassword);
        const QString err = errorOf([&] { cnn.open(); });
        EXPECT_TRUE(err.contains(c.error)) << err.toStdString();
        EXPECT_FALSE(err.contains(kTestPassword));
        EXPECT_FALSE(cnn.connected());
    }
}

// Closing the connection must also close what depends on it, dataset and transaction, even in the
// middle of an edit.
TEST_F(DataSetTest, ClosingTheConnectionClosesTheDataset)
{
    Session s(path);
    s.open();
    s.qdmdv.setCurrentRow(2);
    // Opens an edit on row 2 that is never posted, so the close happens with a change pending.
    s.qdmdv.setValue(TUnitDataSet::TEN_CQ1, QStringLiteral("chưa lưu"));
    s.cnn.close();
    EXPECT_FALSE(s.qdmdv.active());
    EXPECT_FALSE(s.trans.active());
    // A closed dataset reads as empty and at its end, so a loop over its rows simply does not run.
    EXPECT_EQ(s.qdmdv.rowCount(), 0);
    EXPECT_TRUE(s.qdmdv.eof());
    s.open(); // reopens on the same objects; the unposted edit was dropped
    // Row 2 is read from the file again, so the typed text may not reappear, neither from a stored
    // row nor from what the edit buffer held.
    EXPECT_NE(s.qdmdv.value(2, TUnitDataSet::TEN_CQ1).toString(), QStringLiteral("chưa lưu"));
}

} // namespace
