#include "commands/open/open_command.h"

#include "data/client_library.h"
#include "common/dialogs.h"
#include "common/result_folder.h"
#include "common/errors.h"
#include "common/log_sink.h"
#include "common/source_folder.h"
#include "sample_db.h"
#include "session.h"
#include "common/work_monitor.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace qen;
using qen::test::errorOf;
using qen::test::kTestPassword;
using qen::test::Session;

namespace {

// Answers every question with yes and shows nothing, so the tests run unattended. An error is
// stored as title and text joined by a colon, which keeps it apart from a plain message.
class RecordingDialogs : public Dialogs {
public:
    void showMessage(const QString& text) override { messages << text; }
    void showError(const QString& title, const QString& text) override { messages << title + u':' + text; }
    bool confirm(const QString&) override { return true; }
    QStringList messages;
};

class OpenCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
        source = root + QStringLiteral("/thư mục gốc");
        ASSERT_TRUE(QDir().mkpath(source));
        master = source + QStringLiteral("/ZAVEZO10.E");
        qen::test::makeSampleDb(master, 12, 2000);
        // Taken before any command runs; TearDown compares against it after each test, including
        // those that expect an error.
        masterHash = test::fileHash(master);
    }
    void TearDown() override
    {
        // The master copy is never changed, whatever the command did.
        EXPECT_EQ(test::fileHash(master), masterHash);
    }

    void run(const QString& sourceText, const QString& resultText)
    {
        NoWorkMonitor monitor;
        runOpenCommand(SourceFolder(sourceText), ResultFolder(resultText), s.cnn, s.qdmdv, dialogs, kTestPassword,
                       monitor);
    }

    // Declared before the session, so the folder is removed only after the session has let go of
    // the database files in it.
    QTemporaryDir tmp;
    QString root, source, master;
    QByteArray masterHash;
    Session s;
    RecordingDialogs dialogs;
};

// None of the levels of the result folder exist beforehand, so the command has to make them all.
TEST_F(OpenCommandTest, CopiesIntoNewDeepFolderAndLists)
{
    const QString result = root + QStringLiteral("/kết quả/a/b/c");
    run(source, result);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
    EXPECT_EQ(s.cnn.database(), result + QStringLiteral("/ZAVEZO10.E"));
    EXPECT_EQ(s.cnn.clientLibrary(), kClientLibraryName);
    EXPECT_TRUE(s.qdmdv.active());
    EXPECT_EQ(s.qdmdv.rowCount(), 12);
    // The connection is closed before the file's size is read.
    s.cnn.close();
    // Attaching rewrites the header page, so only the size tells the copy apart.
    EXPECT_EQ(QFileInfo(result + QStringLiteral("/ZAVEZO10.E")).size(), QFileInfo(master).size());
    EXPECT_TRUE(QDir(result).entryList(QDir::Files) == QStringList{QStringLiteral("ZAVEZO10.E")}); // no leftovers
}

TEST_F(OpenCommandTest, FolderTextsGiveTheSamePaths)
{
    const QString result = root + QStringLiteral("/kq");
    const QString variants[] = {result, QStringLiteral("  ") + result + QStringLiteral("  "), result + u'/', QStringLiteral("\t") + result + QStringLiteral("/ \n")};
    for (const QString& text : variants) {
        run(u' ' + source + QStringLiteral("/ "), text);
        EXPECT_EQ(s.cnn.database(), result + QStringLiteral("/ZAVEZO10.E")) << text.toStdString();
        EXPECT_EQ(s.qdmdv.rowCount(), 12);
    }
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// The deleted row tells the two files apart: 11 rows mean that the working copy was reopened, 12
// would mean that the master was copied over it.
TEST_F(OpenCommandTest, ExistingWorkingCopyIsKept)
{
    const QString result = root + QStringLiteral("/kq");
    run(source, result);
    s.qdmdv.first();
    s.qdmdv.remove();
    run(source, result); // closes and reopens
    EXPECT_EQ(s.qdmdv.rowCount(), 11);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// A missing master is only reported when a working copy exists, and the list still opens. Without
// a copy the command stops, as the next test shows.
TEST_F(OpenCommandTest, MasterMissingWithWorkingCopyOpensIt)
{
    const QString result = root + QStringLiteral("/kq");
    run(source, result);
    s.cnn.close();
    const QString elsewhere = root + QStringLiteral("/không có gì");
    run(elsewhere, result);
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("File: ") + elsewhere + QStringLiteral("/ZAVEZO10.E không có!")});
    EXPECT_EQ(s.qdmdv.rowCount(), 12);
}

// A mistyped source folder: one message, no result folder made for nothing,
// and the list that was open stays as it was.
TEST_F(OpenCommandTest, BothMissingShowsOneMessageCreatesNothingAndStopsSilently)
{
    const QString nowhere = root + QStringLiteral("/không có");
    const QString result = root + QStringLiteral("/kq/mới");
    // Opens a list in a different folder first, so that there is something the failing call could
    // wrongly close.
    run(source, root + QStringLiteral("/kq-cu"));
    EXPECT_THROW(run(nowhere, result), SilentAbort);
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("File: ") + nowhere + QStringLiteral("/ZAVEZO10.E không có!")});
    // The parent is checked, not only the folder asked for, because making the path would have
    // created both levels.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/kq")));
    EXPECT_TRUE(s.cnn.connected());
    EXPECT_TRUE(s.qdmdv.active());
}

// A master that is there but is no file says so; nothing is copied.
TEST_F(OpenCommandTest, MasterThatIsNoRegularFileIsNamedAndNotCopied)
{
    // One command call for each kind of thing that can stand in the master's place, with the words
    // expected in the message.
    struct Case {
        QString master; // a folder or a device standing where the master should be
        QString what;
    };
    const QString folderSource = root + QStringLiteral("/nguồn là thư mục");
    ASSERT_TRUE(QDir().mkpath(folderSource + QStringLiteral("/ZAVEZO10.E")));
    const QString deviceSource = root + QStringLiteral("/nguồn là thiết bị");
    ASSERT_TRUE(QDir().mkpath(deviceSource));
    // Reading this device never reaches an end, so the check has to come before the copy starts; a
    // copy would never finish.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), deviceSource + QStringLiteral("/ZAVEZO10.E")));
    const Case cases[] = {{folderSource, QStringLiteral("là một thư mục")},
                          {deviceSource, QStringLiteral("là một thiết bị")}};
    for (const Case& c : cases) {
        dialogs.messages.clear();
        const QString result = root + QStringLiteral("/kq ") + c.what;
        EXPECT_THROW(run(c.master, result), SilentAbort);
        const QString masterPath = c.master + QStringLiteral("/ZAVEZO10.E");
        EXPECT_EQ(dialogs.messages,
                  QStringList{QStringLiteral("File gốc %1 %2, không phải file dữ liệu; không sao chép được.")
                                  .arg(masterPath, c.what)});
        // The refusal comes before the result folder is made.
        EXPECT_FALSE(QFileInfo::exists(result));
    }
}

// The operator sees the copy move, the wait for the device, and what the list holds.
TEST_F(OpenCommandTest, LogsTheCopyTheFlushAndTheNumberOfUnits)
{
    struct Lines : LogSink {
        QStringList lines;
        void appendLine(const QString& line) override { lines << line; }
    } log;
    const QString result = root + QStringLiteral("/kq");
    NoWorkMonitor monitor;
    runOpenCommand(SourceFolder(source), ResultFolder(result), s.cnn, s.qdmdv, dialogs, kTestPassword, monitor, &log);
    ASSERT_GE(log.lines.size(), 3) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(log.lines.first().startsWith(QStringLiteral("Đang chép "))) << log.lines.first().toStdString();
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Đang ghi xuống thiết bị...")));
    EXPECT_EQ(log.lines.last(), QStringLiteral("Danh sách có %1 đơn vị.").arg(s.qdmdv.rowCount()));

    // A working copy that is there already is not copied again.
    log.lines.clear();
    runOpenCommand(SourceFolder(source), ResultFolder(result), s.cnn, s.qdmdv, dialogs, kTestPassword, monitor, &log);
    EXPECT_EQ(log.lines, QStringList{QStringLiteral("Danh sách có %1 đơn vị.").arg(s.qdmdv.rowCount())});
}

// Reopening closes the list: what was typed into it goes into the file first.
TEST_F(OpenCommandTest, PendingEditIsPostedBeforeTheListCloses)
{
    const QString result = root + QStringLiteral("/kq");
    run(source, result);
    // The new name is set but not posted, and the row's TT is remembered to find it again.
    s.qdmdv.setCurrentRow(2);
    const qint64 tt = s.qdmdv.asInt64(TUnitDataSet::TT);
    s.qdmdv.setValue(TUnitDataSet::TEN_CQ1, QStringLiteral("Tên sửa chưa lưu"));
    run(source, result);
    ASSERT_EQ(s.qdmdv.rowCount(), 12);
    int row = 0;
    // The row is found by its TT, since its position after reopening is not taken for granted. The
    // loop has no end check and relies on that TT being in the list.
    while (s.qdmdv.value(row, TUnitDataSet::TT).toLongLong() != tt)
        ++row;
    EXPECT_EQ(s.qdmdv.value(row, TUnitDataSet::TEN_CQ1).toString(), QStringLiteral("Tên sửa chưa lưu"));

    // A post that fails stops the command before anything else: the row stays open.
    s.qdmdv.append();
    s.qdmdv.setValue(TUnitDataSet::TEN_CQ1, QStringLiteral("chưa có TT"));
    // Another result folder is asked for here, so the checks below can show that the command
    // neither made it nor moved the connection there.
    EXPECT_EQ(errorOf([&] { run(source, root + QStringLiteral("/kq khác")); }),
              QStringLiteral("Field 'TT' must have a value"));
    EXPECT_EQ(s.qdmdv.state(), TUnitDataSet::State::Insert);
    EXPECT_EQ(s.cnn.database(), result + QStringLiteral("/ZAVEZO10.E"));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/kq khác")));
}

// A regular file stands where a parent folder is needed, so the result folder cannot be created.
// The message then names the working copy, not the master.
TEST_F(OpenCommandTest, ResultFolderThatCannotBeMadeEndsWithTheMissingCopyMessage)
{
    QFile blocker(root + QStringLiteral("/tệp"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString result = root + QStringLiteral("/tệp/con");
    EXPECT_THROW(run(source, result), SilentAbort);
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("File: ") + result + QStringLiteral("/ZAVEZO10.E không có")});
}

// Blanks alone count as an empty folder name. The error is thrown and not shown in a dialog, and
// no connection is opened.
TEST_F(OpenCommandTest, EmptyResultFolderCannotBeCreated)
{
    EXPECT_EQ(errorOf([&] { run(source, QStringLiteral("   ")); }), QStringLiteral("Unable to create directory"));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_FALSE(s.cnn.connected());
}

TEST_F(OpenCommandTest, SameFolderIsRefusedWithNothingDone)
{
    // Gives the source folder a second name, which only resolving the link can uncover.
    ASSERT_TRUE(QFile::link(source, root + QStringLiteral("/liên kết")));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/khác")));
    // The same folder spelled in six ways: plain, with blanks, through "..", through a link with
    // and without a closing slash, and with "." at the end.
    const QString sameOnes[] = {
        source,
        QStringLiteral("  ") + source + QStringLiteral("/ "),
        root + QStringLiteral("/khác/../thư mục gốc"),
        root + QStringLiteral("/liên kết"),
        root + QStringLiteral("/liên kết/"),
        source + QStringLiteral("/./"),
    };
    for (const QString& result : sameOnes) {
        const QString err = errorOf([&] { run(source, result); });
        EXPECT_TRUE(err.startsWith(QStringLiteral("Thư mục kết quả trùng với thư mục chứa file gốc: ") + source))
            << result.toStdString() << " -> " << err.toStdString();
        // Checked after each spelling, so that one which slipped through is not hidden by the
        // next.
        EXPECT_FALSE(s.cnn.connected());
    }
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // The source folder still holds only the master, so no refused call left a copy or a temporary
    // file there.
    EXPECT_EQ(QDir(source).entryList(QDir::Files), QStringList{QStringLiteral("ZAVEZO10.E")});

    // A working copy that is a link to the master, in another folder.
    const QString result = root + QStringLiteral("/kq");
    ASSERT_TRUE(QDir().mkpath(result));
    // The folders differ here, so comparing folders is not enough. Opening this working copy would
    // write to the master through the link.
    ASSERT_TRUE(QFile::link(master, result + QStringLiteral("/ZAVEZO10.E")));
    EXPECT_TRUE(errorOf([&] { run(source, result); }).contains(QStringLiteral("chính là file gốc")));
    EXPECT_FALSE(s.cnn.connected());
}

// A damaged working copy is reported with the engine's own words. It must not be replaced from the
// master, since it may be all that is left of the operator's data.
TEST_F(OpenCommandTest, BrokenFilesGiveClearErrorsWithNothingChanged)
{
    struct Case {
        const char* name;
        QByteArray content;
        QString error;
    };
    QFile m(master);
    ASSERT_TRUE(m.open(QIODevice::ReadOnly));
    // Real content is needed for the second case: its first 4196 bytes start like a database, but
    // the file ends too early.
    const QByteArray real = m.readAll();
    const Case cases[] = {
        {"not a database", QByteArray(40000, 'z'), QStringLiteral("is not a valid database")},
        {"cut short", real.left(4096 + 100), QStringLiteral("File size is less than expected")},
    };
    for (const Case& c : cases) {
        // Each case has its own folder, with the damaged file already in place so that the command
        // opens it instead of copying.
        const QString result = root + u'/' + QString::fromLatin1(c.name);
        ASSERT_TRUE(QDir().mkpath(result));
        const QString working = result + QStringLiteral("/ZAVEZO10.E");
        {
            QFile f(working);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        const QString err = errorOf([&] { run(source, result); });
        EXPECT_TRUE(err.contains(c.error)) << err.toStdString();
        EXPECT_FALSE(s.cnn.connected());
        EXPECT_FALSE(s.qdmdv.active());
        QFile f(working);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.content) << c.name; // the existing file was not replaced
    }
}

// The file is a valid database without the table that the list reads. Connecting succeeds and only
// opening the list fails, so the connection stays while the list is inactive.
TEST_F(OpenCommandTest, MissingTableLeavesTheConnectionOpen)
{
    const QString result = root + QStringLiteral("/kq");
    ASSERT_TRUE(QDir().mkpath(result));
    qen::test::makeDbWithDdl(result + QStringLiteral("/ZAVEZO10.E"), QStringLiteral("CREATE TABLE KHAC (A INTEGER);"));
    EXPECT_TRUE(errorOf([&] { run(source, result); }).contains(QStringLiteral("Table unknown")));
    EXPECT_TRUE(s.cnn.connected());
    EXPECT_FALSE(s.qdmdv.active());
}

} // namespace

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

} // namespace

// What a killed "4. Tạo file" recorded as its own goes at the next Open of the
// folder, and only that: a file of such a name that no run recorded, or one
// the record names that the program never makes, stays.
TEST_F(OpenCommandTest, AKilledRunsRecordedFilesGoAndNothingElse)
{
    const QString result = root + QStringLiteral("/kết quả");
    ASSERT_TRUE(QDir().mkpath(result));
    ASSERT_TRUE(QFile::copy(master, result + QStringLiteral("/ZAVEZO10.E")));
    writeFile(result + QStringLiteral("/.qen10lic-dang-tao"), "ZAVEZO.BK\nQEN10LIC.ZIP.part\nghi chú.txt\nZAVEZO10.E\n");
    writeFile(result + QStringLiteral("/ZAVEZO.BK"), "a killed run's backup");
    writeFile(result + QStringLiteral("/QEN10LIC.ZIP.part"), "a killed run's package");
    writeFile(result + QStringLiteral("/ZAVEZO10.E.new"), "the operator's");
    writeFile(result + QStringLiteral("/ghi chú.txt"), "the operator's notes");

    run(source, result);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
    EXPECT_EQ(s.qdmdv.rowCount(), 12);
    s.cnn.close();
    EXPECT_EQ(QDir(result).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"ZAVEZO10.E", "ZAVEZO10.E.new", "ghi chú.txt"}));
    EXPECT_EQ(bytesOf(result + QStringLiteral("/ZAVEZO10.E.new")), "the operator's");
    EXPECT_EQ(bytesOf(result + QStringLiteral("/ghi chú.txt")), "the operator's notes");
}
