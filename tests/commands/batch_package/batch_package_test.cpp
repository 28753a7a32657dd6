// Packages for many units in one run, against what the manual way makes.
#include "batch_package_command.h"
#include "connection.h"
#include "durable_file.h"
#include "create_package_command.h"
#include "dataset.h"
#include "errors.h"
#include "ibescript_component.h"
#include "log_sink.h"
#include "package_scripts.h"
#include "prune_commands.h"
#include "sample_db.h"
#include "transaction.h"
#include "unit_job.h"
#include "unit_maker.h"
#include "unit_worker_count.h"
#include "unit_worker_process.h"
#include "work_monitor.h"
#include "zipper.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <thread>

#include <sched.h>
#include <unistd.h>

namespace {

using namespace qen::test;
using Unit = qen::BatchPackageCommand::Unit;

// Serves as both the connection password and the script password, and is the text that no log line
// may hold.
const QString kPassword = QStringLiteral("any-password");

// Keeps the lines in the order they come. The callback runs inside appendLine, after the line is
// stored, so a test can act in the middle of a batch and already finds the line in the list.
class RecordingLog : public qen::LogSink {
public:
    void appendLine(const QString& line) override
    {
        lines << line;
        if (onLine)
            onLine(line);
    }
    QStringList lines;
    std::function<void(const QString&)> onLine;
};

// Asks for a stop only once a test sets the flag, and goes on asking until the flag is cleared;
// pulse has no effect on it.
class StopFlag : public qen::WorkMonitor {
public:
    void pulse() override {}
    bool stopRequested() const override { return stop; }
    bool stop = false;
};

// Every table the sample holds, row by row, blobs by length and hash.
QString databaseDigest(const QString& path)
{
    // The orders by TT and MA make two databases with the same rows print the same text, and
    // simplified() folds isql's padding into single spaces, so a TT inside the text stands as " 5
    // ".
    return runIsql(path, QStringLiteral("set heading off;\n"
                                        "select count(*) from rdb$relations where coalesce(rdb$system_flag, 0) = 0;\n"
                                        "select TT, TEN_CQ1, TEN_CQ2, MA_DVSDNS, octet_length(DULIEU), hash(DULIEU) "
                                        "from DMDV order by TT;\n"
                                        "select * from THAMSO order by MA;\n"))
        .simplified();
}

// The processes whose parent is `parent`.
std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> pids;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // /proc also lists names that are no process, and a process may end between the listing
        // and the open; both are passed over.
        if (!pid.front().isDigit() || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The second field is the program's name in brackets and may itself hold spaces or
        // brackets, so the split starts after the last ')'. From "12 (a b) S 7 ..." what is left
        // is "S 7 ...": fields[0] is the state, fields[1] the parent, here 7.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == parent)
            pids.push_back(pid.toInt());
    }
    return pids;
}

// Whether the process has a file open below `folder`.
bool holdsFileUnder(pid_t pid, const QString& folder)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    // The entries are links to what is open. System is asked for as well because links to sockets
    // and pipes lead to no real path. A process that has gone gives an empty list, hence false.
    for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System)) {
        // The slash at the end keeps a folder ending in "/5" from matching one ending in "/55".
        if (QFile::symLinkTarget(fds + u'/' + fd).startsWith(folder + u'/'))
            return true;
    }
    return false;
}

// Gone, or a zombie nobody has reaped yet: either way it runs no more.
bool ended(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The state letter stands two characters after the last ')', past the bracket and a space: "12
    // (sh) Z 7" gives "Z".
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

// Sends `signal` once to the first child of `parent` seen at work below
// `folder`, from a thread of its own while it lives.
class WorkerKiller {
public:
    // The thread starts in the constructor and reads done_ and victim_, so thread_ must stay
    // declared after them: members are made in the order of declaration, and the flags have to
    // exist before the thread looks at them.
    WorkerKiller(pid_t parent, QString folder, int signal)
        : thread_([this, parent, folder = std::move(folder), signal] {
              while (!done_ && !victim_) {
                  for (pid_t pid : childrenOf(parent)) {
                      if (holdsFileUnder(pid, folder)) {
                          ::kill(pid, signal);
                          // Ends the outer loop too, so no second process gets the signal. It is
                          // set after the kill: a victim other than 0 means the signal was already
                          // sent.
                          victim_ = pid;
                          break;
                      }
                  }
                  // A short pause, since a worker may have files open below the folder for a brief
                  // time only.
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          })
    {
    }
    ~WorkerKiller()
    {
        // Must come before the join: when no worker was ever seen, this flag alone ends the loop.
        done_ = true;
        thread_.join();
    }
    // 0 while no worker has been caught. The killer must still live when this is read, so callers
    // copy the value out before its scope ends.
    pid_t victim() const { return victim_; }

private:
    std::atomic<bool> done_{false};
    std::atomic<pid_t> victim_{0};
    std::thread thread_;
};

// Gives each test a fresh master database in `source` and a result folder that does not exist yet.
// Tests change worker, quietLimit, groupAbove and monitor before calling runBatch, which hands
// them on at that moment. The log is shared by the runs of one test, so a test that loops clears
// it between rounds.
class BatchPackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        source = tmp.path() + QStringLiteral("/gốc");
        // Accents, a space and quotes in the name make each test also show that paths reach the
        // workers and the database tools unharmed.
        result = tmp.path() + QStringLiteral("/kết quả 'lô'");
        ASSERT_TRUE(QDir().mkpath(source));
        ASSERT_NO_FATAL_FAILURE(makeSampleDb(source + QStringLiteral("/ZAVEZO10.E"), 9, 5000));
        // Taken before any batch runs, so that a test can compare it afterwards and see that the
        // master was not written to.
        masterHash = fileHash(source + QStringLiteral("/ZAVEZO10.E"));
        scripts.setPassword(kPassword);
    }

    // One unit after the other, or that many side by side.
    qen::BatchPackageCommand::Outcome runBatch(std::vector<Unit> units, unsigned threads = 1)
    {
        // The password goes in twice, first for the connection and then for the scripts.
        qen::BatchPackageCommand command({source, result, std::move(units), log, monitor, kPassword, worker,
                                          kPassword, threads, quietLimit, groupAbove});
        return command.run();
    }

    // "2. Open", "3.1" keeping the unit and "4. Tạo file", as the operator does them.
    void manualPackage(qint64 tt, const QString& folder)
    {
        // The ASSERTs here leave only this function, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well. The folder must be a new one, since QFile::copy
        // does not overwrite, and tt must be a unit of the sample.
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(source + QStringLiteral("/ZAVEZO10.E"), folder + QStringLiteral("/ZAVEZO10.E")));
        qen::TConnection cnn;
        qen::TTransaction trans(cnn);
        qen::TUnitDataSet units(cnn, trans);
        cnn.setPassword(kPassword);
        cnn.setDatabase(folder + QStringLiteral("/ZAVEZO10.E"));
        cnn.open();
        // The rows are needed to find the unit: the loop makes the row with this TT the current
        // one, which is how the choice reaches keepSelectedUnitOnly below.
        units.open();
        for (int row = 0; row < units.rowCount(); ++row)
            if (units.value(row, qen::TUnitDataSet::TT).toLongLong() == tt)
                units.setCurrentRow(row);
        qen::NoWorkMonitor none;
        RecordingLog manualLog;
        qen::keepSelectedUnitOnly(units, manualLog, none);
        ASSERT_EQ(units.rowCount(), 1);
        qen::Zipper zip;
        // scripts belongs to the fixture and normally writes to its log. The sink handed back here
        // is kept so that the manual run's lines go to manualLog and do not mix with those the
        // test counts.
        const auto redirected = &scripts.redirectLog(manualLog);
        const qen::CommandOutcome made =
            qen::CreatePackageCommand({folder, source, cnn, units, scripts, zip, manualLog, kPassword}).run();
        // Put back before the ASSERTs, which may return early: manualLog dies with this function,
        // and scripts must not go on pointing at it.
        scripts.redirectLog(*redirected);
        ASSERT_TRUE(made.isMade()) << made.why.toStdString();
        ASSERT_EQ(manualLog.lines.last(), QStringLiteral("Đã thực hiện xong!"));
    }

    // The database inside a package, unpacked beside it.
    QString unpacked(const QString& folder)
    {
        // Unpacked into a subfolder, so that the loose ZAVEZO10.E beside the package is not
        // overwritten. With -o a second call for the same folder replaces the files without
        // asking.
        const QString out = folder + QStringLiteral("/unpacked");
        int rc = -1;
        runTool(QStringLiteral("unzip"), {"-q", "-o", folder + QStringLiteral("/QEN10LIC.ZIP"), "-d", out}, &rc);
        EXPECT_EQ(rc, 0);
        return out + QStringLiteral("/ZAVEZO10.E");
    }

    QString unitFolder(qint64 tt) const { return result + u'/' + QString::number(tt); }
    QStringList resultEntries() const
    {
        // Hidden entries are listed so that a scratch folder such as .qen10lic-tam, left behind,
        // makes a comparison fail. Sorted by name as text, which for TT of one digit is also the
        // order of the numbers.
        return QDir(result).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir tmp;
    QString source, result;
    // The program started for the units; the path comes from the build. Some tests put a shell
    // script in its place.
    QString worker = QStringLiteral(UNIT_WORKER);
    // In seconds, as the message about a hung worker shows: with 15 here it says "15 giây".
    int quietLimit = 300;
    int groupAbove = 2000;
    QByteArray masterHash;
    RecordingLog log;
    StopFlag monitor;
    // Declared, like the log, before scripts, which is built from both and must be destroyed
    // first.
    qen::TIBEScriptComponent IBEScriptCom{nullptr, QStringLiteral(ENGINE_LIBRARY)};
    qen::PackageScripts scripts{IBEScriptCom, log, [] {}};
};

TEST_F(BatchPackageTest, EachUnitGetsWhatTheManualWayMakes)
{
    // Side by side, one more unit than threads.
    const auto out = runBatch({{2}, {5}, {9}}, 2);
    // The log is printed on failure because the reason a unit failed stands there and not in the
    // outcome.
    EXPECT_EQ(out.made, 3) << log.lines.join('\n').toStdString();
    EXPECT_EQ(out.failed, 0);
    EXPECT_EQ(resultEntries(), (QStringList{"2", "5", "9"})) << "the scratch copy is gone";
    EXPECT_EQ(fileHash(source + QStringLiteral("/ZAVEZO10.E")), masterHash);
    EXPECT_EQ(log.lines.filter(QStringLiteral(": xong")).size(), 3);
    EXPECT_EQ(log.lines.filter(QStringLiteral("] TT ")),
              (QStringList{"[1/3] TT 2: xong", "[2/3] TT 5: xong", "[3/3] TT 9: xong"}))
        << "the units' order, whichever ends first";
    EXPECT_TRUE(log.lines.last().startsWith(QStringLiteral("Kết quả: tạo được 3, lỗi 0, bỏ qua 0")));
    EXPECT_TRUE(log.lines.filter(QStringLiteral("gbak")).isEmpty()) << "engine lines stay out of the log";

    for (qint64 tt : {2, 5, 9}) {
        SCOPED_TRACE(tt);
        const QString folder = unitFolder(tt);
        // Only files are listed here, so the "unpacked" folder made further down would not count.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{"QEN10LIC.ZIP", "ZAVEZO10.E"}));
        int rc = -1;
        runTool(QStringLiteral("unzip"), {"-tq", folder + QStringLiteral("/QEN10LIC.ZIP")}, &rc);
        EXPECT_EQ(rc, 0);
        const QString manual = tmp.path() + QStringLiteral("/tay/") + QString::number(tt);
        ASSERT_NO_FATAL_FAILURE(manualPackage(tt, manual));
        const QString expected = databaseDigest(unpacked(manual));
        // Makes sure the digest really holds the unit's row. Without this, two queries that both
        // failed or found nothing could compare as equal.
        EXPECT_TRUE(expected.contains(QStringLiteral(" %1 ").arg(tt))) << expected.toStdString();
        EXPECT_EQ(databaseDigest(unpacked(folder)), expected);
        // The loose database beside the package must hold the same data as the one inside it.
        EXPECT_EQ(databaseDigest(folder + QStringLiteral("/ZAVEZO10.E")), expected);
    }
}

// Many units start from group copies of the scratch copy, and still get
// what the manual way makes.
TEST_F(BatchPackageTest, ManyUnitsGoThroughGroupCopies)
{
    // Lowered from 2000 so that five units are already enough for group copies; the default would
    // leave this path untried.
    groupAbove = 2;
    const auto out = runBatch({{1}, {3}, {5}, {7}, {9}}, 3);
    EXPECT_EQ(out.made, 5) << log.lines.join('\n').toStdString();
    EXPECT_EQ(resultEntries(), (QStringList{"1", "3", "5", "7", "9"})) << "no scratch, no group copy";
    for (qint64 tt : {1, 3, 5, 7, 9}) {
        SCOPED_TRACE(tt);
        EXPECT_EQ(QDir(unitFolder(tt)).entryList(QDir::Files, QDir::Name), (QStringList{"QEN10LIC.ZIP", "ZAVEZO10.E"}));
        const QString manual = tmp.path() + QStringLiteral("/tay/") + QString::number(tt);
        ASSERT_NO_FATAL_FAILURE(manualPackage(tt, manual));
        EXPECT_EQ(databaseDigest(unpacked(unitFolder(tt))), databaseDigest(unpacked(manual)));
    }
}

TEST_F(BatchPackageTest, WorkDoneByHandIsSkippedAndAFailingUnitStopsNoOther)
{
    // A database file already in the unit's folder, even one that is no database at all, is what
    // makes the batch skip TT 4.
    ASSERT_TRUE(QDir().mkpath(unitFolder(4)));
    {
        QFile hand(unitFolder(4) + QStringLiteral("/ZAVEZO10.E"));
        ASSERT_TRUE(hand.open(QIODevice::WriteOnly));
        hand.write("work done by hand");
    }
    const QByteArray handHash = fileHash(unitFolder(4) + QStringLiteral("/ZAVEZO10.E"));

    // TT 77 is not in the master; side by side.
    const auto out = runBatch({{77}, {4}, {6}}, 3);
    // One unit of each kind: 77 fails, 4 is skipped and 6 is made, although it comes after both in
    // the list.
    EXPECT_EQ(out.made, 1) << log.lines.join('\n').toStdString();
    EXPECT_EQ(out.failed, 1);
    EXPECT_EQ(out.skipped, 1);
    EXPECT_EQ(fileHash(unitFolder(4) + QStringLiteral("/ZAVEZO10.E")), handHash);
    // No package was added either: the skipped folder holds just what was put there.
    EXPECT_EQ(QDir(unitFolder(4)).entryList(QDir::Files), QStringList{"ZAVEZO10.E"});
    EXPECT_FALSE(QFileInfo::exists(unitFolder(77))) << "a failed unit leaves nothing to be taken for a result";
    EXPECT_TRUE(QFileInfo::exists(unitFolder(6) + QStringLiteral("/QEN10LIC.ZIP")));
    ASSERT_EQ(log.lines.filter(QStringLiteral("[1/3] TT 77: lỗi: ")).size(), 1) << log.lines.join('\n').toStdString();
    EXPECT_EQ(log.lines.filter(QStringLiteral("[2/3] TT 4: bỏ qua")).size(), 1);
    EXPECT_EQ(log.lines.filter(QStringLiteral("[3/3] TT 6: xong")).size(), 1);
    // The failed unit's message is among these lines, so an error text that quotes the password
    // would be caught too.
    for (const QString& line : log.lines)
        EXPECT_FALSE(line.contains(kPassword));
}

TEST_F(BatchPackageTest, EscStopsAfterTheCurrentUnit)
{
    // The stop is asked for from inside the batch, when the first unit's line is written. With one
    // thread no other unit is under way then, so the result is exact: one made, two not done.
    log.onLine = [this](const QString& line) {
        if (line.startsWith(QStringLiteral("[1/3]")))
            monitor.stop = true;
    };
    const auto out = runBatch({{3}, {1}, {8}});
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(out.made, 1);
    EXPECT_TRUE(QFileInfo::exists(unitFolder(3) + QStringLiteral("/QEN10LIC.ZIP")));
    // The one folder is TT 3, the first asked for, not the lowest number.
    EXPECT_EQ(resultEntries(), QStringList{"3"});
    EXPECT_TRUE(log.lines.last().contains(QStringLiteral("chưa làm 2"))) << log.lines.last().toStdString();
}

// A trigger may make a deletion do more than remove its row (here it notes
// the order of deletions, which deleting in two steps would change): then
// every unit is made from the master, with the deletions of "3.1", and says so.
TEST_F(BatchPackageTest, ADmdvWithATriggerTakesThePlainWay)
{
    const QString master = source + QStringLiteral("/ZAVEZO10.E");
    // The trigger numbers each deletion by the rows already logged, so N runs 0, 1, 2 and so on in
    // the order of deletion. The terminator is changed to ^ because the trigger's body holds
    // semicolons of its own.
    runIsql(master, QStringLiteral("create table XOA_LOG (N integer, TT bigint);\n"
                                   "set term ^;\n"
                                   "create trigger DMDV_AD for DMDV after delete as begin\n"
                                   "  insert into XOA_LOG values ((select count(*) from XOA_LOG), old.TT);\n"
                                   "end^\n"
                                   "set term ;^\n"
                                   "commit;\n"));
    const auto out = runBatch({{3}, {8}});
    EXPECT_EQ(out.made, 2) << log.lines.join('\n').toStdString();
    // Said once for the whole batch, not once for each of the two units.
    EXPECT_EQ(log.lines.filter(QStringLiteral("có trigger")).size(), 1);
    for (qint64 tt : {3, 8}) {
        SCOPED_TRACE(tt);
        const QString manual = tmp.path() + QStringLiteral("/tay/") + QString::number(tt);
        ASSERT_NO_FATAL_FAILURE(manualPackage(tt, manual));
        // Compared apart from the digest, which counts the tables but does not read XOA_LOG's
        // rows. Reading by N brings out the order of the deletions.
        const auto logged = [](const QString& path) {
            return runIsql(path, QStringLiteral("set heading off;\nselect N, TT from XOA_LOG order by N;\n")).simplified();
        };
        EXPECT_EQ(logged(unpacked(unitFolder(tt))), logged(unpacked(manual)));
        EXPECT_EQ(databaseDigest(unpacked(unitFolder(tt))), databaseDigest(unpacked(manual)));
    }
}

TEST_F(BatchPackageTest, RefusedBeforeAnythingIsMade)
{
    const struct {
        const char* name;
        QString resultFolder;
        std::vector<Unit> units;
        QString expected;
        // A case that names no worker gets the real one, so it can only be refused for its other
        // fields.
        QString worker = QStringLiteral(UNIT_WORKER);
    } cases[] = {
        {"twin TT", result, {{2}, {3}, {2}}, QStringLiteral("TT = 2 có nhiều dòng")},
        {"no units", result, {}, QStringLiteral("không có đơn vị nào")},
        {"empty result folder", QStringLiteral("  "), {{2}}, QStringLiteral("Unable to create directory")},
        {"the source folder", source + u'/', {{2}}, QString()},
        {"no worker program", result, {{2}}, QStringLiteral("Không tìm thấy chương trình"),
         tmp.path() + QStringLiteral("/qen10lic-unit-worker")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qen::BatchPackageCommand command({source, c.resultFolder, c.units, log, monitor, kPassword, c.worker});
        try {
            command.run();
            // Reached only when run() did not throw.
            ADD_FAILURE() << "accepted";
        } catch (const qen::Error& e) {
            EXPECT_TRUE(e.text().contains(c.expected)) << e.text().toStdString();
        }
        // The folder may be absent or empty, but must hold nothing, hidden entries included. The
        // next check asks the same of the source folder, which one case gives as the result
        // folder.
        EXPECT_TRUE(!QFileInfo::exists(result) || resultEntries().isEmpty());
        EXPECT_EQ(QDir(source).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"ZAVEZO10.E"});
    }
    EXPECT_EQ(fileHash(source + QStringLiteral("/ZAVEZO10.E")), masterHash);
}

// A worker that crashes, is killed or hangs fails its own unit with one
// line; the unit's folder is not there, and the others are made as by hand.
TEST_F(BatchPackageTest, AWorkerThatDiesOrHangsFailsItsUnitAlone)
{
    // Made once, before the cases: each round compares with the same digests, and manualPackage
    // needs a folder that is not there yet.
    std::map<qint64, QString> expected;
    for (qint64 tt : {2, 9}) {
        const QString manual = tmp.path() + QStringLiteral("/tay/") + QString::number(tt);
        ASSERT_NO_FATAL_FAILURE(manualPackage(tt, manual));
        expected[tt] = databaseDigest(unpacked(manual));
    }
    const struct {
        const char* name;
        int signal;
        QString logged;
    } cases[] = {
        {"killed", SIGKILL, QStringLiteral("bị dừng bởi tín hiệu 9")},
        // An abort rather than a segmentation fault: the sanitizers catch the
        // latter themselves and turn it into an exit code.
        {"crashed", SIGABRT, QStringLiteral("bị dừng bởi tín hiệu 6")},
        {"hung", SIGSTOP, QStringLiteral("không báo gì trong 15 giây")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Short only where a hang is awaited, and even then long enough for a
        // sound worker between two signs of life on a loaded machine (a CI run
        // saw one quiet for over 4 s).
        quietLimit = c.signal == SIGSTOP ? 15 : 300;
        // Units made in the round before would otherwise be skipped and not counted as made, and
        // old lines would match the filters below.
        QDir(result).removeRecursively();
        log.lines.clear();
        qen::BatchPackageCommand::Outcome out;
        pid_t victim = 0;
        {
            // Watches the staging folder of TT 5 alone, so of the three workers running side by
            // side the signal hits the one making that unit. The block ends the killer's thread
            // before the checks, and the victim is read while the killer still exists.
            WorkerKiller killer(::getpid(), result + QStringLiteral("/.qen10lic-tam/5"), c.signal);
            out = runBatch({{2}, {5}, {9}}, 3);
            victim = killer.victim();
        }
        // With no victim the signal was never sent, and the checks below would say nothing about a
        // dying worker.
        ASSERT_NE(victim, 0) << "no worker seen at work on TT 5";
        EXPECT_EQ(out.made, 2) << log.lines.join('\n').toStdString();
        EXPECT_EQ(out.failed, 1);
        const QStringList line = log.lines.filter(QStringLiteral("[2/3] TT 5: lỗi: "));
        ASSERT_EQ(line.size(), 1) << log.lines.join('\n').toStdString();
        EXPECT_TRUE(line.front().contains(c.logged)) << line.front().toStdString();
        EXPECT_EQ(resultEntries(), (QStringList{"2", "9"})) << "no folder of the failed unit, no scratch";
        // Stopped workers and zombies still have their entry in /proc and would show up here, so
        // this asks that the batch both ended its workers and reaped them.
        EXPECT_TRUE(childrenOf(::getpid()).empty()) << "a worker outlived the batch";
        for (qint64 tt : {2, 9}) {
            SCOPED_TRACE(tt);
            EXPECT_EQ(databaseDigest(unpacked(unitFolder(tt))), expected[tt]);
        }
    }
}

// The batch takes nothing but a whole answer in form for a unit made: a
// worker that made the unit but says so out of form has failed, and what it
// put in place goes.
TEST_F(BatchPackageTest, AnAnswerOutOfFormFailsTheUnitAndLeavesNothing)
{
    const QString real = QStringLiteral(UNIT_WORKER);
    // Most scripts run the real worker, which makes the unit, and change only what the batch
    // reads: head -c -1 drops the final newline, head -n 1 keeps just the first line, tail -n +2
    // drops it, and sed rewrites the closing "done". In a pipe the shell's exit code is that of
    // the last command, so the answer alone is at fault there; "exit 4" spoils the code and leaves
    // the answer whole.
    const struct {
        const char* name;
        QString script; // the real worker's answer, spoilt
        QString logged;
    } cases[] = {
        {"last line cut", QStringLiteral("\"%1\" | head -c -1").arg(real), QStringLiteral("dòng cuối bị cắt")},
        {"cut short", QStringLiteral("\"%1\" | head -n 1").arg(real), QStringLiteral("mà không báo kết quả")},
        {"unknown last line", QStringLiteral("\"%1\" | sed 's/^done$/xong/'").arg(real),
         QStringLiteral("không đúng dạng (dòng")},
        {"a line after the last", QStringLiteral("\"%1\"; echo alive").arg(real),
         QStringLiteral("còn dòng sau dòng kết quả")},
        {"no first line", QStringLiteral("\"%1\" | tail -n +2").arg(real), QStringLiteral("dòng đầu không phải")},
        {"done, then a failing exit", QStringLiteral("\"%1\"; exit 4").arg(real),
         QStringLiteral("kết thúc với mã 4 sau khi báo xong")},
        {"no answer at all", QStringLiteral("exit 0"), QStringLiteral("kết thúc với mã 0 mà không báo kết quả")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(result).removeRecursively();
        log.lines.clear();
        worker = tmp.path() + QStringLiteral("/worker.sh");
        QFile script(worker);
        // The file of the round before is removed, so each script is written to a new file and
        // given its permissions afresh.
        script.remove();
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\n" + c.script + "\n").toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        const auto out = runBatch({{5}});
        EXPECT_EQ(out.made, 0) << log.lines.join('\n').toStdString();
        EXPECT_EQ(out.failed, 1);
        const QStringList line = log.lines.filter(QStringLiteral("[1/1] TT 5: lỗi: "));
        ASSERT_EQ(line.size(), 1) << log.lines.join('\n').toStdString();
        EXPECT_TRUE(line.front().contains(c.logged)) << line.front().toStdString();
        // Hidden entries count here too, so neither the unit's folder nor any scratch may remain.
        EXPECT_TRUE(resultEntries().isEmpty()) << resultEntries().join(' ').toStdString();
    }
}

// Killed in the middle, the batch's workers end within a second by
// themselves; what the run left is either a finished unit or nothing in
// sight, and the next run makes the rest.
TEST_F(BatchPackageTest, TheProgramKilledLeavesNoWorkerAndTheNextRunCleansUp)
{
    // In the order resultEntries() gives, so the list can be compared with it directly at the end.
    const QStringList tts{"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The batch runs in a process of its own because it is going to be killed; the "3" stands
    // before the list of units.
    child.start(QStringLiteral(BATCH_RUN_CHILD), QStringList{source, result, QStringLiteral(UNIT_WORKER), "3"} + tts);
    ASSERT_TRUE(child.waitForStarted());
    // The password goes through standard input as one line, not among the arguments, and the
    // channel is closed afterwards so that the child sees the end of its input.
    child.write((kPassword + u'\n').toUtf8());
    ASSERT_TRUE(child.waitForBytesWritten());
    child.closeWriteChannel();

    // Once a worker is at work on its unit.
    std::vector<pid_t> workers;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
        // The list is taken while the parent lives and is kept: once the parent is dead its
        // children get another one, and childrenOf would no longer find them.
        workers = childrenOf(static_cast<pid_t>(child.processId()));
        bool atWork = false;
        for (pid_t pid : workers)
            atWork = atWork || holdsFileUnder(pid, result + QStringLiteral("/.qen10lic-tam"));
        // Waits for two workers or more with at least one holding a file in the scratch folder, so
        // that the kill falls in the middle of work and not before it.
        if (atWork && workers.size() > 1)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(workers.size(), 1u) << "the batch never had its workers at work";
    // QProcess::kill sends SIGKILL, which cannot be caught: the batch gets no chance to stop its
    // workers or tidy up.
    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    // Twice the second within which the workers are to end.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    for (pid_t pid : workers)
        EXPECT_TRUE(ended(pid)) << "worker " << pid << " outlived the batch";

    // In sight: finished units only.
    for (const QString& name : QDir(result).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The listing leaves out hidden folders, so the scratch of the killed run may still be
        // there at this point; the next run has to clear it.
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(QDir(result + u'/' + name).entryList(QDir::Files, QDir::Name),
                  (QStringList{"QEN10LIC.ZIP", "ZAVEZO10.E"}));
        int rc = -1;
        runTool(QStringLiteral("unzip"), {"-tq", result + u'/' + name + QStringLiteral("/QEN10LIC.ZIP")}, &rc);
        EXPECT_EQ(rc, 0);
    }

    std::vector<Unit> units;
    for (const QString& tt : tts)
        units.push_back({tt.toLongLong()});
    const auto out = runBatch(units, 3);
    EXPECT_EQ(out.failed, 0) << log.lines.join('\n').toStdString();
    // How many units were finished before the kill differs from run to run. Those are skipped now
    // and the others made, so only the sum is fixed.
    EXPECT_EQ(out.made + out.skipped, 9);
    EXPECT_EQ(resultEntries(), tts) << "the scratch folder is gone";
    for (const QString& tt : tts)
        EXPECT_EQ(QDir(result + u'/' + tt).entryList(QDir::Files, QDir::Name),
                  (QStringList{"QEN10LIC.ZIP", "ZAVEZO10.E"}));
}

// A unit whose last flushes fail keeps no package and no working copy where
// the operator looks: not one renamed into place in staging before the
// failing flush, not one put in the unit's folder.
TEST_F(BatchPackageTest, AUnitFailingAtItsLastFlushesLeavesNoPackage)
{
    const QString staging = result + QStringLiteral("/.qen10lic-tam/5");
    const struct {
        const char* name;
        bool folderThere; // with a note of the operator's and an old package
        // Tells whether this flush is the one to fail. packageFlushed is true once a ".part" file
        // has been flushed, which sets the flush of the staging folder after the package apart
        // from any earlier one of the same folder.
        std::function<bool(qen::Flushed, const QString&, bool packageFlushed)> fails;
    } cases[] = {
        {"the folder after the package's rename", false,
         [&](qen::Flushed what, const QString& path, bool packageFlushed) {
             return what == qen::Flushed::Folder && packageFlushed && path == staging;
         }},
        {"the result folder after the unit's move", false,
         [&](qen::Flushed what, const QString& path, bool) { return what == qen::Flushed::Folder && path == result; }},
        {"the unit's own folder after the move", true,
         [&](qen::Flushed what, const QString& path, bool) {
             // The unit's folder is there beforehand in this case, with files in it, and the
             // failing flush is that of this folder itself.
             return what == qen::Flushed::Folder && path == unitFolder(5);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(result).removeRecursively();
        if (c.folderThere) {
            ASSERT_TRUE(QDir().mkpath(unitFolder(5)));
            for (const char* name : {"/ghi-chu.txt", "/QEN10LIC.ZIP"}) {
                QFile f(unitFolder(5) + QString::fromLatin1(name));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("old");
            }
        }
        bool packageFlushed = false;
        bool failed = false;
        // Called with what is flushed and its path; throwing from it stands for a device that
        // refuses the flush.
        qen::setFlushObserver([&](qen::Flushed what, const QString& path) {
            packageFlushed = packageFlushed || (what == qen::Flushed::File && path.endsWith(QStringLiteral(".part")));
            // Only the first match throws, so flushes made while cleaning up after the failure go
            // through.
            if (!failed && c.fails(what, path, packageFlushed)) {
                failed = true;
                throw qen::Error(QStringLiteral("Không ghi được xuống thiết bị: ") + path);
            }
        });
        // The observer refers to variables of this round, so it is taken away when the round ends,
        // also when an ASSERT or an exception leaves it early.
        const auto noObserver = qScopeGuard([] { qen::setFlushObserver({}); });
        qen::NoWorkMonitor none;
        // The unit is made in this process, without a worker: the observer is set here and would
        // not be seen by another program. The source folder also serves as the master's, so the
        // unit starts from the master itself.
        const qen::UnitJob job{5, source, source, staging, unitFolder(5), kPassword, kPassword, 1};
        EXPECT_THROW(qen::makeUnit(job, scripts, none), qen::Error);
        // Shows that the chosen flush was reached, so the error above did not come from some
        // earlier step.
        EXPECT_TRUE(failed);
        EXPECT_FALSE(QFileInfo::exists(staging));
        // Of the folder that was there before, the note must survive while the old package goes,
        // so that it cannot be taken for the new one. A folder that was not there must not appear.
        if (c.folderThere)
            EXPECT_EQ(QDir(unitFolder(5)).entryList(QDir::Files), QStringList{"ghi-chu.txt"});
        else
            EXPECT_FALSE(QFileInfo::exists(unitFolder(5)));
    }
}

// As many workers as the cores the program may run on, as `taskset` gives
// them, and no more than the units or what free memory holds.
TEST(UnitWorkerCount, FollowsTheAffinityTheUnitsAndTheFreeMemory)
{
    cpu_set_t before;
    ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
    cpu_set_t two;
    // Takes the first two CPUs out of those already allowed, since a CPU outside that set could be
    // refused. With one allowed the set holds one, hence the min(2, ...) below.
    CPU_ZERO(&two);
    for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < 2; ++cpu)
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &two);
            ++n;
        }
    ASSERT_EQ(::sched_setaffinity(0, sizeof two, &two), 0);
    const unsigned onTwo = qen::unitWorkerCount(100);
    const unsigned oneUnit = qen::unitWorkerCount(1);
    // Restored before any check of the counts, so that a failing one does not leave the tests that
    // follow on two CPUs.
    ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);

    // At least 1, as a batch needs one worker even when memory is short. With room for three
    // workers, two CPUs and 100 units, the count is min(2, 3) = 2; with room for one it is 1.
    const std::uint64_t held = std::max<std::uint64_t>(1, qen::availableMemory() / qen::kUnitWorkerMemory);
    ASSERT_GT(qen::availableMemory(), 0u);
    EXPECT_EQ(onTwo, std::min<std::uint64_t>(std::min(2, CPU_COUNT(&before)), held));
    EXPECT_EQ(oneUnit, 1u);
    // So many units that their number sets no limit, which leaves the CPUs and the memory.
    EXPECT_EQ(qen::unitWorkerCount(100000), std::min<std::uint64_t>(static_cast<unsigned>(CPU_COUNT(&before)), held));
}

// A job larger than the socket holds (the first copy's list of every unit)
// goes as the worker reads it: starting a worker that reads late does not
// hold the batch's thread, and the whole job arrives.
TEST_F(BatchPackageTest, ALargeJobGoesWithoutHoldingTheBatch)
{
    worker = tmp.path() + QStringLiteral("/late-worker.sh");
    QFile script(worker);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // exec puts the real worker in the shell's place, in the same process and with the same input,
    // so nothing of the job is read during the first second.
    script.write(QStringLiteral("#!/bin/sh\nsleep 1\nexec \"%1\"\n").arg(QStringLiteral(UNIT_WORKER)).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The source folder does not exist, so the worker has to fail, and the path in its message
    // shows that it got as far as reading the job.
    qen::UnitJob job{0, tmp.path() + QStringLiteral("/không có"), source, result + QStringLiteral("/chung"), QString(),
                     kPassword, kPassword, 1};
    for (qint64 tt = 1; tt <= 300000; ++tt)
        job.group.push_back(tt);
    const QByteArray text = qen::encodeUnitJob(job);
    // Makes sure the job really is large; a small one would fit in the socket at once and prove
    // nothing.
    ASSERT_GT(text.size(), 2'000'000);
    QElapsedTimer started;
    started.start();
    qen::UnitWorkerProcess process(worker, text);
    // The worker reads nothing for 1000 ms, so a constructor that waited for the job to be taken
    // could not return within 500.
    EXPECT_LT(started.elapsed(), 500);
    // The same timer goes on, so the 30 seconds count from the start of the process and keep a
    // stuck worker from hanging the test.
    while (!process.over() && started.elapsed() < 30000)
        qen::waitForWorkerProcesses({&process}, 50);
    ASSERT_TRUE(process.over());
    EXPECT_FALSE(process.made());
    EXPECT_TRUE(process.why().contains(QStringLiteral("không có"))) << process.why().toStdString();
}

// The job reaches the worker as it was sent, whatever a path holds; a job
// out of form is refused.
TEST(UnitJob, TravelsWholeAndOnlyInForm)
{
    // Values that a format of plain lines could easily damage: a negative TT, line breaks in a
    // path and a password, a space next to a literal "%20", which must not come back as a space,
    // and blanks at both ends of a password.
    const qen::UnitJob job{-42,
                           QStringLiteral("/gốc\nhai dòng"),
                           QStringLiteral("/a b%20c"),
                           QStringLiteral("/kết quả/.qen10lic-tam/-42"),
                           QStringLiteral("/kết quả/-42"),
                           QStringLiteral(" pass word "),
                           QStringLiteral("x\ny"),
                           3};
    const QByteArray text = qen::encodeUnitJob(job);
    EXPECT_TRUE(qen::holdsWholeUnitJob(text));
    const qen::UnitJob back = qen::decodeUnitJob(text);
    EXPECT_EQ(back.tt, job.tt);
    EXPECT_EQ(back.sourceFolder, job.sourceFolder);
    EXPECT_EQ(back.masterFolder, job.masterFolder);
    EXPECT_EQ(back.stagingFolder, job.stagingFolder);
    EXPECT_EQ(back.unitFolder, job.unitFolder);
    EXPECT_EQ(back.connectionPassword, job.connectionPassword);
    EXPECT_EQ(back.scriptPassword, job.scriptPassword);
    EXPECT_EQ(back.zipThreads, 3u);

    // Each row spoils one thing. replace() changes the array it is called on, so each starts from
    // a copy of the good text. The 4 bytes cut off in the first are "end" and its line break; the
    // later ones have the key tt twice, a TT that is no number, another number in the heading and
    // an unknown key.
    const QByteArray spoilt[] = {
        text.left(text.size() - 4),                   // no "end"
        text + "tt 1\n",                              // something after it
        QByteArray(text).replace("tt -42\n", ""),     // a key missing
        QByteArray(text).replace("tt -42\n", "tt -42\ntt 7\n"),
        QByteArray(text).replace("tt -42", "tt x"),
        QByteArray(text).replace("qen10lic-unit-job 1", "qen10lic-unit-job 2"),
        QByteArray(text).replace("end\n", "colour blue\nend\n"),
    };
    for (const QByteArray& bad : spoilt)
        EXPECT_THROW(qen::decodeUnitJob(bad), qen::Error) << bad.toStdString();
}

} // namespace
