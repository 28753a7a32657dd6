/*
 * Runs the package command on a real sample database in a temporary folder and checks what it
 * leaves behind: files, log lines, outcome and an unchanged master. The fixture makes the master,
 * openWorkingCopy() copies it into the result folder and opens the list on it, and run() builds a
 * command from the fixture's current values. A test therefore sets the folders, trims the list or
 * arranges an obstacle before it calls run(). Packages are checked from outside with unzip and by
 * opening the unpacked database. A separate test drives the script watch with files it writes
 * itself, and depends on real waiting times.
 */
#include "data/connection.h"
#include "commands/create_package/create_package_command.h"
#include "data/dataset.h"
#include "common/durable_file.h"
#include "common/engine_process.h"
#include "common/errors.h"
#include "bridge/ibescript_component.h"
#include "common/log_sink.h"
#include "scripts/package_scripts.h"
#include "common/result_folder.h"
#include "common/size_text.h"
#include "common/source_folder.h"
#include "commands/create_package/script_watch.h"
#include "data/transaction.h"
#include "archive/zipper.h"
#include "sample_db.h"
#include "spawned_program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <system_error>
#include <mutex>
#include <utility>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace qen::test;

const QString kPassword = QStringLiteral("any-password");

// Written from more than one thread while the package is made.
class RecordingLog : public qen::LogSink {
public:
    // The lock covers writers on other threads while a command runs. The tests read the list
    // directly once run() has returned; during a run, as in the flush observer, contains() is the
    // way to look.
    void appendLine(const QString& line) override
    {
        const std::lock_guard guard(lock_);
        lines << line;
    }
    bool contains(const QString& line)
    {
        const std::lock_guard guard(lock_);
        return lines.contains(line);
    }
    QStringList lines;

private:
    std::mutex lock_;
};

// One unit of the fixture's 20000-byte blobs, with that TT.
bool holdsOnly(const QString& digest, int tt)
{
    // The space after the number keeps 1 from matching a digest that begins with 12. The count
    // rules out further units: a second one would bring a second " 20000 ".
    return digest.startsWith(QString::number(tt) + u' ') && digest.count(QStringLiteral(" 20000 ")) == 1;
}

// GoogleTest makes a new fixture object for each test, so folder, master, connection and log are
// not shared between tests.
class CreatePackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // Both folder names hold letters outside ASCII, and the result folder's also a space, so
        // every path in these tests passes through the engine, the zipper and the tools in that
        // form.
        source = tmp.path() + QStringLiteral("/nguồn");
        result = tmp.path() + QStringLiteral("/kết quả");
        ASSERT_TRUE(QDir().mkpath(source));
        ASSERT_TRUE(QDir().mkpath(result));
        master = source + QStringLiteral("/ZAVEZO10.E");
        // A fatal assertion inside a helper returns from the helper alone. The wrapper makes it
        // stop SetUp() too, before a missing master is hashed.
        ASSERT_NO_FATAL_FAILURE(makeSampleDb(master, 12, 20000));
        // Taken before a working copy exists or a command runs, this is the value later hashes of
        // the master are compared with.
        masterHash = fileHash(master);
        // What the command is told, apart from `result`, where the tests look. Some tests change
        // this text after the list is open, as an operator may edit the field.
        resultText = result;
        scripts.setPassword(kPassword);
        cnn.setPassword(kPassword);
    }

    QString inResult(const QString& name) const { return result + u'/' + name; }

    // What "2. Open" leaves: a working copy, the connection and the list open on it.
    void openWorkingCopy(const QString& folder)
    {
        const QString working = folder + QStringLiteral("/ZAVEZO10.E");
        // A copy already there is kept, so a second call opens what the last run left and not a
        // new copy of the master. The tests that run twice rely on this.
        if (!QFile::exists(working)) {
            ASSERT_TRUE(QFile::copy(master, working));
        }
        cnn.close();
        cnn.setDatabase(working);
        cnn.open();
        qdmdv.open();
    }

    // After remove() the loop does not call next(): it counts on the cursor standing on the
    // following row, and a further step would skip one. With rows 6, 7, 8 and tt 7, it removes 6,
    // steps over 7, removes 8 and is at the end.
    void keepOnly(qint64 tt)
    {
        qdmdv.first();
        while (!qdmdv.eof()) {
            if (qdmdv.asInt64(qen::TUnitDataSet::TT) == tt)
                qdmdv.next();
            else
                qdmdv.remove();
        }
    }

    // The command is built anew on each call, so it takes the texts and `phases` as they are now.
    // If it throws, `outcome` keeps its former value, and a test that catches the error still sees
    // that one.
    void run()
    {
        qen::CreatePackageCommand command({qen::ResultFolder(resultText), qen::SourceFolder(sourceText), cnn, qdmdv,
                                           scripts, zip, log, kPassword, nullptr, nullptr, phases});
        outcome = command.run();
    }

    // Once the engine's step `step` ("backup", "restore") begins, a folder
    // at `name` in the result folder, which it can neither write nor remove.
    void blockWhen(const char* step, const char* name)
    {
        // The lambda keeps the two pointers, not copies of the text, so callers pass literals. The
        // inner x makes the folder non-empty, which a plain folder removal refuses as well. The
        // obstacle appears at the start of the step, after whatever the command checks or clears
        // earlier.
        phases = [this, step, name](const char* phase, bool begins) {
            if (begins && std::strcmp(phase, step) == 0)
                QDir().mkpath(inResult(name) + QStringLiteral("/x"));
        };
    }
    // Empty unless blockWhen() sets it, and then in force for each later run() of the same test.
    std::function<void(const char*, bool)> phases;

    // Common to the runs that end without a package, whether by an outcome or by an error. The
    // last log line must be the refusal, so a test with several rounds clears the log before each.
    void expectNotMadeAndMasterUntouched()
    {
        ASSERT_FALSE(log.lines.isEmpty());
        EXPECT_TRUE(log.lines.last().startsWith(QStringLiteral("Không tạo được file QEN10LIC.ZIP")))
            << log.lines.join('\n').toStdString();
        EXPECT_FALSE(log.lines.contains(QStringLiteral("Đã thực hiện xong!")));
        EXPECT_FALSE(outcome.isMade());
        // A run that threw left no outcome of its own, so the reason is compared with the log just
        // where one was returned.
        if (outcome.isFailed()) {
            EXPECT_EQ(outcome.why, log.lines.last());
        }
        EXPECT_EQ(fileHash(master), masterHash);
        for (const QString& l : log.lines)
            EXPECT_FALSE(l.contains(kPassword));
    }

    // Declared first and so destroyed last: the list, the transaction and the connection are gone
    // before the folder with their database is removed. The list refers to the transaction and
    // both to the connection, so these three keep their order too.
    QTemporaryDir tmp;
    // The source text starts empty. A test sets it before run().
    QString source, result, master, resultText, sourceText;
    qen::CommandOutcome outcome;
    QByteArray masterHash;
    RecordingLog log;
    qen::TConnection cnn;
    qen::TTransaction Trans{cnn};
    qen::TUnitDataSet qdmdv{cnn, Trans};
    qen::TIBEScriptComponent IBEScriptCom{nullptr, QStringLiteral(ENGINE_LIBRARY)};
    qen::PackageScripts scripts{IBEScriptCom, log, [] {}};
    qen::Zipper zip;
};

TEST_F(CreatePackageTest, PacksTheCompactedWorkingCopyWithOnlyTheKeptUnit)
{
    sourceText = source;
    openWorkingCopy(result);
    keepOnly(7);
    // The digest is taken with the connection closed. Then connection and list are opened again,
    // because the command does nothing on a closed list, as the second click at the end of this
    // test shows.
    cnn.close();
    const QString expected = unitsDigest(inResult("ZAVEZO10.E"));
    // Checks the yardstick itself: if keepOnly() had left more units, the package could match the
    // digest and still be wrong.
    ASSERT_TRUE(holdsOnly(expected, 7)) << expected.toStdString();
    cnn.open();
    qdmdv.open();

    run();

    EXPECT_TRUE(outcome.isMade());
    EXPECT_EQ(log.lines.last(), QStringLiteral("Đã thực hiện xong!"));
    // The line before names the package and its size, as the folder has it.
    const qint64 bytes = QFileInfo(inResult("QEN10LIC.ZIP")).size();
    ASSERT_GT(bytes, 1000);
    ASSERT_GE(log.lines.size(), 2);
    EXPECT_EQ(log.lines[log.lines.size() - 2],
              QStringLiteral("Đã tạo file %1: %2 (%3 byte).")
                  .arg(inResult("QEN10LIC.ZIP"), qen::sizeText(bytes), QLocale(QLocale::Vietnamese).toString(bytes)));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Bắt đầu thực hiện nén file...")));
    EXPECT_GT(log.lines.size(), 10); // progress lines of both runs
    EXPECT_FALSE(qdmdv.active());
    EXPECT_FALSE(cnn.connected());
    EXPECT_FALSE(QFile::exists(inResult("ZAVEZO.BK")));
    EXPECT_FALSE(QFile::exists(inResult("ZAVEZO10.E.new")));
    EXPECT_EQ(fileHash(master), masterHash);

    const QString package = inResult("QEN10LIC.ZIP");
    // Starts at a failing value, so a tool whose exit code was not stored is not taken for a
    // success.
    int rc = -1;
    const QString test = runTool(QStringLiteral("unzip"), {"-t", package}, &rc);
    EXPECT_EQ(rc, 0) << test.toStdString();
    const QString listing = runTool(QStringLiteral("unzip"), {"-Z1", package});
    // Equality, not contains(): the archive holds one entry, named without a folder.
    EXPECT_EQ(listing.trimmed(), QStringLiteral("ZAVEZO10.E"));

    QFile zipFile(package);
    ASSERT_TRUE(zipFile.open(QIODevice::ReadOnly));
    // The fixed part of a ZIP local file header is 30 bytes: the signature first, the general
    // purpose flags at offsets 6 and 7, low byte first.
    const QByteArray head = zipFile.read(30);
    ASSERT_EQ(head.left(4), QByteArray("PK\x03\x04", 4));
    // The casts keep a byte of 0x80 or more from becoming negative and filling the upper bits.
    // Bytes 06 00 give 0x0006, with bits 1 and 2 set, which the next check asks for; other flags
    // are left open.
    const int flags = static_cast<unsigned char>(head[6]) | (static_cast<unsigned char>(head[7]) << 8);
    EXPECT_EQ(flags & 0x6, 0x6);

    const QString unpacked = tmp.path() + QStringLiteral("/unpacked");
    runTool(QStringLiteral("unzip"), {"-q", package, "-d", unpacked}, &rc);
    ASSERT_EQ(rc, 0);
    // Before anything attaches to either: attaching writes to the header.
    EXPECT_EQ(fileHash(unpacked + QStringLiteral("/ZAVEZO10.E")), fileHash(inResult("ZAVEZO10.E")))
        << "the working copy left in the folder is not the packaged one";
    EXPECT_EQ(unitsDigest(unpacked + QStringLiteral("/ZAVEZO10.E")), expected);

    // A second click finds the list closed and does nothing.
    const QStringList before = log.lines;
    const QByteArray packageHash = fileHash(package);
    run();
    EXPECT_EQ(log.lines, before);
    EXPECT_EQ(fileHash(package), packageHash);
}

// What is on the device when: each flush with what the folder and the log
// held at that moment. The restored copy is flushed before it takes the
// working copy's name, the package before it takes its own, the folder after
// each, all before "done".
TEST_F(CreatePackageTest, PackageCompactedCopyAndTheirNamesAreFlushedBeforeDone)
{
    // A picture of the folder and the log at the moment of one flush. It has to be taken inside
    // the observer, since afterwards the renames have happened and the order can no longer be
    // seen.
    struct Flush {
        qen::Flushed what;
        QString path;
        bool workingIsCompacted;
        bool packageThere;
        bool done;
    };
    std::mutex lock; // the restored copy is flushed on a thread of its own
    QList<Flush> flushes;
    qen::setFlushObserver([&](qen::Flushed what, const QString& path) {
        const std::lock_guard guard(lock);
        // The rename is read from the absence of ZAVEZO10.E.new. That name is also absent before
        // the restore begins, so the value tells something only for flushes from the restored
        // copy's own onwards.
        flushes.push_back({what, path, !QFile::exists(inResult("ZAVEZO10.E.new")),
                           QFile::exists(inResult("QEN10LIC.ZIP")), log.contains(QStringLiteral("Đã thực hiện xong!"))});
    });
    sourceText = source;
    openWorkingCopy(result);
    run();
    // The observer refers to locals of this test, so it is taken out before they go.
    qen::setFlushObserver({});
    ASSERT_EQ(log.lines.last(), QStringLiteral("Đã thực hiện xong!"));

    const QString folder = QFileInfo(result).absoluteFilePath();
    // Index of the first flush of that kind and path, or -1. Paths are made absolute on both sides
    // of the comparison, as the command may spell them differently.
    const auto at = [&](qen::Flushed what, const QString& path) {
        for (qsizetype i = 0; i < flushes.size(); ++i)
            if (flushes[i].what == what && QFileInfo(flushes[i].path).absoluteFilePath() == path)
                return i;
        return qsizetype(-1);
    };
    const qsizetype compacted = at(qen::Flushed::File, inResult("ZAVEZO10.E.new"));
    const qsizetype package = at(qen::Flushed::File, inResult("QEN10LIC.ZIP.part"));
    ASSERT_GE(compacted, 0) << "the compacted working copy was not flushed";
    ASSERT_GE(package, 0) << "the package was not flushed";
    EXPECT_LT(compacted, package);
    EXPECT_FALSE(flushes[compacted].workingIsCompacted) << "the compacted copy took its name before it was on the device";
    EXPECT_FALSE(flushes[package].packageThere) << "renamed into place before it was on the device";
    EXPECT_TRUE(flushes[package].workingIsCompacted) << "the package before the working copy it holds";
    // The folder after each rename: one after the compacted copy took its name, one after the package.
    qsizetype folderAfterCopy = -1;
    qsizetype folderAfterPackage = -1;
    for (qsizetype i = 0; i < flushes.size(); ++i) {
        if (flushes[i].what != qen::Flushed::Folder || QFileInfo(flushes[i].path).absoluteFilePath() != folder)
            continue;
        // The first folder flush between the two files must already see the rename. For the
        // sequence .new, folder, .part, folder the indexes are compacted 0, folderAfterCopy 1,
        // package 2 and folderAfterPackage 3. A folder flush made before the rename has
        // workingIsCompacted false and does not count.
        if (i > compacted && i < package && flushes[i].workingIsCompacted && folderAfterCopy < 0)
            folderAfterCopy = i;
        if (i > package && flushes[i].packageThere)
            folderAfterPackage = i;
    }
    ASSERT_GE(folderAfterCopy, 0);
    EXPECT_GE(folderAfterPackage, 0);
    // Covers other flushes too, not just the four looked up above.
    for (const Flush& f : flushes)
        EXPECT_FALSE(f.done) << "done before " << f.path.toStdString() << " was on the device";
    EXPECT_FALSE(QFile::exists(inResult("ZAVEZO.BK")));
}

// Killed after the package was written and flushed under its temporary name,
// before the rename: nothing in the folder is named like a package, the data
// is all there, and the next run clears the leftover and delivers.
TEST_F(CreatePackageTest, KilledBeforeTheRenameLeavesNoPackageAndTheNextRunClearsTheLeftover)
{
    sourceText = source;
    { QFile old(inResult("QEN10LIC.ZIP")); ASSERT_TRUE(old.open(QIODevice::WriteOnly)); old.write("old"); }
    ASSERT_TRUE(QFile::copy(master, inResult("ZAVEZO10.E")));

    const Spawned child = spawnProgram(QStringLiteral(KILLED_RUN_CHILD), {source, result, kPassword});
    // The child must have died by the kill. Had it ended in another way, the files checked below
    // would come from some other point of the run.
    ASSERT_EQ(child.signal, SIGKILL) << child.output.toStdString();

    // The package named "old" is gone as well: an earlier result must not stand there looking like
    // this run's.
    EXPECT_FALSE(QFile::exists(inResult("QEN10LIC.ZIP")));
    EXPECT_TRUE(QFile::exists(inResult("QEN10LIC.ZIP.part")));
    // The backup may be gone by then: the compacted working copy was on the
    // device under its name before it went, and holds the units.
    EXPECT_EQ(unitsDigest(inResult("ZAVEZO10.E")), unitsDigest(master));
    EXPECT_FALSE(QFile::exists(inResult("ZAVEZO10.E.new")));

    // The working copy is there, so this opens the compacted one the killed run left, and the
    // second run works on that.
    openWorkingCopy(result);
    run();
    EXPECT_EQ(log.lines.last(), QStringLiteral("Đã thực hiện xong!"));
    // The listing includes hidden files, so the command's own record of its temporary files must
    // be gone too.
    EXPECT_EQ(QDir(result).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
              QStringList({"QEN10LIC.ZIP", "ZAVEZO10.E"}));
    int rc = -1;
    runTool(QStringLiteral("unzip"), {"-tq", inResult("QEN10LIC.ZIP")}, &rc);
    EXPECT_EQ(rc, 0);
}

// Closing the list must not drop what was typed into it: it is posted first,
// and a post that fails stops the command before the backup.
TEST_F(CreatePackageTest, PendingEditIsPostedBeforeTheBackup)
{
    sourceText = source;
    openWorkingCopy(result);
    // A new row without its TT cannot be posted. The command must stop there with the list still
    // in Insert, so that nothing typed is lost.
    qdmdv.append();
    qdmdv.setValue(qen::TUnitDataSet::TEN_CQ1, QStringLiteral("chưa có TT"));
    QString error;
    try {
        run();
    } catch (const qen::Error& e) {
        error = e.text();
    }
    EXPECT_EQ(error, QStringLiteral("Field 'TT' must have a value"));
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
    EXPECT_EQ(qdmdv.state(), qen::TUnitDataSet::State::Insert);
    EXPECT_FALSE(QFile::exists(inResult("ZAVEZO.BK")));

    // Drops the unfinished row, which would otherwise stop the second run in the same way.
    qdmdv.cancel();
    qdmdv.setCurrentRow(0);
    const qint64 tt = qdmdv.asInt64(qen::TUnitDataSet::TT);
    // Left unposted on purpose: the test looks for this text in the unpacked database, where it
    // can arrive only if the command posts the edit before the backup.
    qdmdv.setValue(qen::TUnitDataSet::TEN_CQ1, QStringLiteral("Tên sửa ngay trước khi tạo file"));
    run();
    ASSERT_EQ(log.lines.last(), QStringLiteral("Đã thực hiện xong!"));
    const QString unpacked = tmp.path() + QStringLiteral("/unpacked");
    int rc = -1;
    runTool(QStringLiteral("unzip"), {"-q", inResult("QEN10LIC.ZIP"), "-d", unpacked}, &rc);
    ASSERT_EQ(rc, 0);
    const QString row = runIsql(unpacked + QStringLiteral("/ZAVEZO10.E"),
                                QStringLiteral("SELECT TEN_CQ1 FROM DMDV WHERE TT = %1;\n").arg(tt));
    EXPECT_TRUE(row.contains(QStringLiteral("Tên sửa ngay trước khi tạo file"))) << row.toStdString();
}

// A killed run's backup, restore target and half package, as its record names
// them, go, and an old package is replaced. A file of those names that no run
// recorded is the operator's: the command writes nothing over it, says so,
// and starts nothing.
TEST_F(CreatePackageTest, AKilledRunsFilesGoAndAnOperatorsAreNeverWrittenOver)
{
    // Failed assertions in here return from the lambda, not from the test.
    const auto write = [this](const char* name, const QByteArray& bytes) {
        QFile f(inResult(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    sourceText = source;
    write("QEN10LIC.ZIP", "an earlier run's package");
    // The record as a killed run leaves it, one file name to a line. It is what tells the stale
    // files written next from the operator's files of the same names further down.
    write(".qen10lic-dang-tao", "ZAVEZO.BK\nZAVEZO10.E.new\nQEN10LIC.ZIP.part\n");
    for (const char* name : {"ZAVEZO.BK", "ZAVEZO10.E.new", "QEN10LIC.ZIP.part"})
        write(name, "stale content of a killed run");
    openWorkingCopy(result);
    run();
    EXPECT_EQ(log.lines.last(), QStringLiteral("Đã thực hiện xong!"));
    EXPECT_EQ(runTool(QStringLiteral("unzip"), {"-Z1", inResult("QEN10LIC.ZIP")}).trimmed(),
              QStringLiteral("ZAVEZO10.E"));
    EXPECT_EQ(QDir(result).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"QEN10LIC.ZIP", "ZAVEZO10.E"}));

    for (const char* name : {"ZAVEZO.BK", "ZAVEZO10.E.new", "QEN10LIC.ZIP.part"}) {
        SCOPED_TRACE(name);
        log.lines.clear();
        // State before the refused run. Package and working copy are the ones from the successful
        // run above and must come through each round unchanged.
        const QByteArray package = fileHash(inResult("QEN10LIC.ZIP"));
        write(name, "the operator's own file");
        const QString units = unitsDigest(inResult("ZAVEZO10.E"));
        openWorkingCopy(result);
        run();
        expectNotMadeAndMasterUntouched();
        // One line, the refusal: progress lines would mean that a script had been started.
        EXPECT_EQ(log.lines.size(), 1) << log.lines.join('\n').toStdString();
        EXPECT_TRUE(log.lines.last().contains(inResult(name) + QStringLiteral(" đã có mà không phải do chương trình tạo")))
            << log.lines.last().toStdString();
        QFile f(inResult(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "the operator's own file");
        f.close();
        EXPECT_EQ(fileHash(inResult("QEN10LIC.ZIP")), package) << "the last package stays";
        EXPECT_EQ(unitsDigest(inResult("ZAVEZO10.E")), units);
        // Package, working copy and the operator's file. Hidden files count, so a record left by
        // the refused run would make four.
        EXPECT_EQ(QDir(result).entryList(QDir::Files | QDir::Hidden, QDir::Name).size(), 3);
        // Clears the way for the next name, which must be the single obstacle in its round.
        QFile::remove(inResult(name));
    }
}

TEST_F(CreatePackageTest, FailedBackupKeepsTheWorkingCopyAndSaysNoPackage)
{
    sourceText = source;
    openWorkingCopy(result);
    keepOnly(3);
    // A folder where the backup must go: it can be neither removed nor written.
    blockWhen("backup", "ZAVEZO.BK");
    { QFile old(inResult("QEN10LIC.ZIP")); ASSERT_TRUE(old.open(QIODevice::WriteOnly)); }

    run();

    expectNotMadeAndMasterUntouched();
    // The message has to say where the units still are.
    EXPECT_TRUE(log.lines.last().contains(inResult("ZAVEZO10.E")));
    EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(),
                            [](const QString& l) { return l.startsWith(QStringLiteral("Lỗi: ")); }));
    // The deletions made in the list survive the failure, so the operator need not repeat them.
    EXPECT_TRUE(holdsOnly(unitsDigest(inResult("ZAVEZO10.E")), 3));
    EXPECT_FALSE(QFile::exists(inResult("QEN10LIC.ZIP"))) << "a stale package would look like a result";
}

TEST_F(CreatePackageTest, FailedRestoreKeepsWorkingCopyAndBackup)
{
    sourceText = source;
    openWorkingCopy(result);
    keepOnly(4);
    // By the start of the restore the backup is complete, so this failure leaves two copies of the
    // units, and both must stay.
    blockWhen("restore", "ZAVEZO10.E.new"); // the restore cannot write its target

    run();

    expectNotMadeAndMasterUntouched();
    EXPECT_TRUE(QFile::exists(inResult("ZAVEZO.BK")));
    EXPECT_TRUE(holdsOnly(unitsDigest(inResult("ZAVEZO10.E")), 4));
    EXPECT_FALSE(QFile::exists(inResult("QEN10LIC.ZIP")));
}

TEST_F(CreatePackageTest, PackageThatCannotBeReplacedIsReportedAndDataKept)
{
    // A named string, because the table keeps its c_str() and the text must outlive the loop. The
    // wording comes from the system, so the comparison holds whatever words it uses for EISDIR.
    const std::string isAFolder = std::generic_category().message(EISDIR);
    struct Case {
        const char* what;
        std::function<void(const QString&)> prepare;
        const char* why;
    } cases[] = {
        {"read-only old package",
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("old");
             f.close();
             f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
         },
         "file chỉ đọc"},
        {"a folder in the package's place", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p + "/x")); },
         isAFolder.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, so files left by the one before cannot decide the
        // result.
        QDir(result).removeRecursively();
        QDir().mkpath(result);
        log.lines.clear();
        sourceText = source;
        c.prepare(inResult("QEN10LIC.ZIP"));
        openWorkingCopy(result);
        const QByteArray oldPackage = fileHash(inResult("QEN10LIC.ZIP"));

        QString error;
        // In these cases the command throws and does not return an outcome. The reason must reach
        // both the error text and the last log line.
        try {
            run();
        } catch (const qen::Error& e) {
            error = e.text();
        }
        // Why, in the system's words where it gave some.
        EXPECT_TRUE(error.startsWith(QStringLiteral("Không thay được file ") + inResult("QEN10LIC.ZIP") + ": "))
            << error.toStdString();
        EXPECT_TRUE(error.endsWith(QString::fromUtf8(c.why))) << error.toStdString();
        EXPECT_TRUE(log.lines.last().contains(QString::fromUtf8(c.why)));

        expectNotMadeAndMasterUntouched();
        EXPECT_EQ(fileHash(inResult("QEN10LIC.ZIP")), oldPackage);
        // The failure comes at the package's place, after the backup was made, and the backup is
        // kept.
        EXPECT_TRUE(QFile::exists(inResult("ZAVEZO.BK")));
        EXPECT_FALSE(unitsDigest(inResult("ZAVEZO10.E")).isEmpty());
        // Searchable too: the folder case must stay removable by its owner.
        QFile::setPermissions(inResult("QEN10LIC.ZIP"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

TEST_F(CreatePackageTest, WorksOnTheFolderTheFieldNamesAtTheClick)
{
    sourceText = source;
    openWorkingCopy(result);
    const QString other = tmp.path() + QStringLiteral("/khác");
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(QFile::copy(master, other + QStringLiteral("/ZAVEZO10.E")));
    // Blanks around the path and a slash at its end, as a typed field may have. The list is still
    // open on the copy in `result`, but the package must go to the folder named here.
    resultText = QStringLiteral("  ") + other + QStringLiteral("/ ");

    run();

    EXPECT_EQ(log.lines.last(), QStringLiteral("Đã thực hiện xong!"));
    EXPECT_TRUE(QFile::exists(other + QStringLiteral("/QEN10LIC.ZIP")));
    EXPECT_FALSE(QFile::exists(inResult("QEN10LIC.ZIP")));
    EXPECT_FALSE(cnn.connected());
}

TEST_F(CreatePackageTest, MissingWorkingCopyInTheNewFolderIsTheEngineError)
{
    sourceText = source;
    openWorkingCopy(result);
    // This folder is not created. The list is closed by the time the error comes, and the engine
    // must not make a new database under the missing name.
    resultText = tmp.path() + QStringLiteral("/trống");
    EXPECT_THROW(run(), qen::Error);
    EXPECT_FALSE(qdmdv.active());
    EXPECT_FALSE(QFile::exists(resultText + QStringLiteral("/ZAVEZO10.E")));
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(CreatePackageTest, ResultFolderSetToTheSourceFolderIsRefused)
{
    sourceText = source;
    openWorkingCopy(result);
    // The source folder in another spelling: /nguồn/../nguồn/ leads back to /nguồn, so comparing
    // the two texts would not find them equal. The refusal must come before the list is closed.
    resultText = source + QStringLiteral("/../nguồn/");
    EXPECT_THROW(run(), qen::Error);
    EXPECT_TRUE(qdmdv.active()) << "nothing was closed";
    EXPECT_EQ(fileHash(master), masterHash);
    EXPECT_FALSE(QFile::exists(source + QStringLiteral("/QEN10LIC.ZIP")));
    EXPECT_FALSE(QFile::exists(source + QStringLiteral("/ZAVEZO.BK")));
}

TEST_F(CreatePackageTest, EmptyResultFolderCannotBeCreated)
{
    sourceText = source;
    openWorkingCopy(result);
    // Blanks alone count as an empty name, which must end in an error and not in some default
    // folder.
    resultText = QStringLiteral("   ");
    try {
        run();
        FAIL() << "no error";
    } catch (const qen::Error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Unable to create directory"));
    }
}

} // namespace

namespace {

// While a script writes without a line, the watch says how far the file has
// grown, then that the device is being waited for; the script's own lines go
// out through it and put the watch off.
TEST(ScriptWatch, SaysHowTheFileGrowsThenThatTheDeviceIsWaitedFor)
{
    struct Lines : qen::LogSink {
        std::mutex lock;
        QStringList lines;
        void appendLine(const QString& line) override
        {
            const std::lock_guard guard(lock);
            lines << line;
        }
        // Hands over the lines and leaves the list empty, so each check sees what came since the
        // one before.
        QStringList taken()
        {
            const std::lock_guard guard(lock);
            return std::exchange(lines, {});
        }
    } log;
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("ZAVEZO.BK"));
    const QString next = tmp.filePath(QStringLiteral("ZAVEZO10.E.new"));
    {
        // The watch starts before its file exists and has to wait for it. The 400 ms set the scale
        // for the sleeps below.
        qen::ScriptWatch watch(log, file, std::chrono::milliseconds(400));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // 3 << 20 is 3145728 bytes, the 3 MB of the expected line. The flush matters: bytes still
        // in QFile's buffer would not show in the file's size.
        out.write(QByteArray(3 << 20, 'x'));
        out.flush();
        // Three times 400 ms: time for one line about the growth and then, as the size stands
        // still, for lines about the device.
        QThread::msleep(1200);
        const QStringList growing = log.taken();
        ASSERT_FALSE(growing.isEmpty());
        EXPECT_EQ(growing.first(), QStringLiteral("Đang ghi ZAVEZO.BK: 3 MB..."));
        for (const QString& line : growing.mid(1))
            EXPECT_EQ(line, QStringLiteral("Đang ghi xuống thiết bị...")) << line.toStdString();

        // A line of the script's own goes out as it is and puts the watch off.
        watch.lines().appendLine(QStringLiteral("gbak: writing data"));
        EXPECT_EQ(log.taken(), QStringList{QStringLiteral("gbak: writing data")});
        // Well under 400 ms, so the script's own line must still be holding the watch back.
        QThread::msleep(100);
        EXPECT_TRUE(log.taken().isEmpty()) << "right after a line the watch keeps quiet";

        // The next script's file.
        watch.watchFile(next);
        QFile second(next);
        ASSERT_TRUE(second.open(QIODevice::WriteOnly));
        second.write(QByteArray(2 << 20, 'y'));
        second.flush();
        // More than one period after the change of file, so the 2 MB line can appear. It must come
        // first, with no leftover about ZAVEZO.BK before it.
        QThread::msleep(700);
        const QStringList restoring = log.taken();
        ASSERT_FALSE(restoring.isEmpty());
        EXPECT_EQ(restoring.first(), QStringLiteral("Đang ghi ZAVEZO10.E.new: 2 MB..."));
    }
    // Gone with the watch: nothing more.
    QThread::msleep(600);
    // 600 ms is longer than a period, so a watch still running would have written by now. The log
    // is declared outside the block and outlives the watch.
    EXPECT_TRUE(log.taken().isEmpty());
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before the tests, since the fixture opens databases as soon as the first one is set
    // up.
    qen::prepareEngineProcess();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
