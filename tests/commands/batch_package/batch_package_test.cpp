// Packages for many units in one run, against what the manual way makes.
#include "commands/batch_package/batch_package_command.h"
#include "data/connection.h"
#include "common/durable_file.h"
#include "commands/create_package/create_package_command.h"
#include "data/dataset.h"
#include "common/errors.h"
#include "bridge/ibescript_component.h"
#include "common/log_line.h"
#include "common/log_sink.h"
#include "common/result_folder.h"
#include "common/source_folder.h"
#include "scripts/package_scripts.h"
#include "commands/prune/prune_commands.h"
#include "sample_db.h"
#include "data/transaction.h"
#include "commands/batch_package/compaction_job.h"
#include "commands/batch_package/unit_job.h"
#include "common/job_text.h"
#include "commands/batch_package/unit_maker.h"
#include "commands/batch_package/unit_worker_count.h"
#include "commands/batch_package/unit_worker_process.h"
#include "common/work_monitor.h"
#include "archive/zipper.h"

#include "recording_log.h"
#include "tmpfs_mount.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <thread>

#include <sched.h>
#include <unistd.h>

namespace {

using namespace qen::test;
using Unit = qen::BatchPackageCommand::Unit;

// Serves as both the connection password and the script password, and is the text that no log line
// may hold.
const QString kPassword = QStringLiteral("any-password");

using RecordingLog = qen::test::RecordingLog;

class StopFlag : public qen::WorkMonitor {
public:
    void pulse() override {}
    bool stopRequested() const override { return stop; }
    std::atomic<bool> stop = false;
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
        qen::BatchPackageCommand command({qen::SourceFolder(source), qen::ResultFolder(result),
                                          std::move(units), log, monitor, kPassword, worker,
                                          kPassword, threads, quietLimit, groupAboveBytes});
        return command.run();
    }

    // "2. Open", "3.1" keeping the unit and "4. Tạo file", as the operator does them.
    void manualPackage(qint64 tt, const QString& folder)
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(source + QStringLiteral("/ZAVEZO10.E"), folder + QStringLiteral("/ZAVEZO10.E")));
        qen::TConnection cnn;
        qen::TTransaction trans(cnn);
        qen::TUnitDataSet units(cnn, trans);
        cnn.setPassword(kPassword);
        cnn.setDatabase(folder + QStringLiteral("/ZAVEZO10.E"));
        cnn.open();
        units.open();
        for (int row = 0; row < units.rowCount(); ++row)
            if (units.value(row, qen::TUnitDataSet::TT).toLongLong() == tt)
                units.setCurrentRow(row);
        qen::NoWorkMonitor none;
        RecordingLog manualLog;
        qen::keepSelectedUnitOnly(units, manualLog, none);
        ASSERT_EQ(units.rowCount(), 1);
        qen::Zipper zip;
        const auto redirected = &scripts.redirectLog(manualLog);
        const qen::CommandOutcome made =
            qen::CreatePackageCommand({qen::ResultFolder(folder), qen::SourceFolder(source),
                                       cnn, units, scripts, zip, manualLog, kPassword}).run();
        scripts.redirectLog(*redirected);
        ASSERT_TRUE(made.isMade()) << made.why.toStdString();
        ASSERT_EQ(manualLog.lines.last(), QStringLiteral("Đã thực hiện xong!"));
    }

    // A batch of `units` from a clean result folder, the worker at work on
    // TT 5 sent `signal` (its pid in `victim`, 0 when none was seen there).
    qen::BatchPackageCommand::Outcome runSignallingUnit5(std::vector<Unit> units, unsigned threads, int signal,
                                                         pid_t& victim)
    {
        // Short only where a hang is awaited, and even then long enough for a
        // sound worker between two signs of life on a loaded machine (a CI run
        // saw one quiet for over 4 s).
        quietLimit = signal == SIGSTOP ? 15 : 300;
        QDir(result).removeRecursively();
        log.lines.clear();
        WorkerKiller killer(::getpid(), result + QStringLiteral("/.qen10lic-tam/5"), signal);
        const auto out = runBatch(std::move(units), threads);
        victim = killer.victim();
        return out;
    }

    // The one line of the failed unit, starting `[N/M] TT 5: lỗi: `, says `why`.
    void expectUnit5FailedWith(const QString& position, const QString& why)
    {
        const QStringList line = log.lines.filter(position + QStringLiteral(" TT 5: lỗi: "));
        ASSERT_EQ(line.size(), 1) << log.lines.join('\n').toStdString();
        EXPECT_TRUE(line.front().contains(why)) << line.front().toStdString();
    }

    // The digests of the packages the manual way makes for `tts`.
    void manualDigests(std::initializer_list<qint64> tts, std::map<qint64, QString>& digests)
    {
        for (qint64 tt : tts) {
            const QString manual = tmp.path() + QStringLiteral("/tay/") + QString::number(tt);
            ASSERT_NO_FATAL_FAILURE(manualPackage(tt, manual));
            digests[tt] = databaseDigest(unpacked(manual));
        }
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
    QString worker = QStringLiteral(UNIT_WORKER);
    int quietLimit = 300;
    std::int64_t groupAboveBytes = -1;
    QByteArray masterHash;
    RecordingLog log;
    StopFlag monitor;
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
    groupAboveBytes = 0;
    const auto out = runBatch({{1}, {3}, {5}, {7}, {9}}, 3);
    EXPECT_EQ(out.groupCopies, 2); // of the four after the first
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

// Stopped, the units under way have a few seconds to end; one that takes
// longer is killed and cleaned, counted as not done: a close or a logout
// does not wait for it. Units over after it still get their lines.
TEST_F(BatchPackageTest, AStopKillsWhatOutlastsItsGrace)
{
    // The first copy and the first unit run alone, one after the other; of the
    // two units started side by side after them, one never ends by itself (a
    // worker stopped cold would hold the engine's shared locks of every test).
    const QString runs = tmp.path() + QStringLiteral("/runs");
    ASSERT_TRUE(QDir().mkpath(runs));
    worker = tmp.path() + QStringLiteral("/one-hangs.sh");
    QFile script(worker);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\n"
                                "n=$(ls '%1' | wc -l)\n"
                                "touch '%1'/$$\n"
                                "if [ \"$n\" -ge 2 ] && mkdir '%1/hung' 2>/dev/null; then exec sleep 120; fi\n"
                                "exec \"%2\"\n")
                     .arg(runs, QStringLiteral(UNIT_WORKER))
                     .toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QElapsedTimer sinceStop;
    log.onLine = [&](const QString& line) {
        // Once the first unit is in, and the other two have been started.
        if (line.startsWith(QStringLiteral("[1/3]")))
            std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                sinceStop.start();
                monitor.stop = true;
            }).detach();
    };
    const auto out = runBatch({{1}, {3}, {8}}, 3);
    const qint64 ms = sinceStop.elapsed();
    log.onLine = nullptr;
    ASSERT_TRUE(QFileInfo::exists(runs + QStringLiteral("/hung"))) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(out.stopped);
    EXPECT_LT(ms, 9000);
    EXPECT_EQ(out.failed, 0) << log.lines.join('\n').toStdString();
    EXPECT_EQ(out.made, 2) << log.lines.join('\n').toStdString();
    EXPECT_EQ(log.lines.filter(QRegularExpression(QStringLiteral("^\\[[23]/3\\] TT [38]: xong$"))).size(), 1)
        << "the other unit, over after the one not done, has its line:\n" << log.lines.join('\n').toStdString();
    EXPECT_TRUE(log.lines.last().contains(QStringLiteral("chưa làm 1"))) << log.lines.last().toStdString();
    EXPECT_FALSE(QFileInfo::exists(result + QStringLiteral("/.qen10lic-tam")));
    EXPECT_TRUE(childrenOf(::getpid()).empty()) << "a worker outlived the batch";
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
        qen::BatchPackageCommand command({qen::SourceFolder(source), qen::ResultFolder(c.resultFolder),
                                          c.units, log, monitor, kPassword, c.worker});
        try {
            command.run();
            ADD_FAILURE() << "accepted";
        } catch (const qen::Error& e) {
            EXPECT_TRUE(e.text().contains(c.expected)) << e.text().toStdString();
        }
        EXPECT_TRUE(!QFileInfo::exists(result) || resultEntries().isEmpty());
        EXPECT_EQ(QDir(source).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"ZAVEZO10.E"});
    }
    EXPECT_EQ(fileHash(source + QStringLiteral("/ZAVEZO10.E")), masterHash);
}

// A worker that crashes, is killed or hangs fails its own unit with one
// line; the unit's folder is not there, and the others are made as by hand.
TEST_F(BatchPackageTest, AWorkerThatDiesOrHangsFailsItsUnitAlone)
{
    std::map<qint64, QString> expected;
    ASSERT_NO_FATAL_FAILURE(manualDigests({2, 9}, expected));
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
        pid_t victim = 0;
        const auto out = runSignallingUnit5({{2}, {5}, {9}}, 3, c.signal, victim);
        ASSERT_NE(victim, 0) << "no worker seen at work on TT 5";
        EXPECT_EQ(out.made, 2) << log.lines.join('\n').toStdString();
        EXPECT_EQ(out.failed, 1);
        ASSERT_NO_FATAL_FAILURE(expectUnit5FailedWith(QStringLiteral("[2/3]"), c.logged));
        EXPECT_EQ(resultEntries(), (QStringList{"2", "9"})) << "no folder of the failed unit, no scratch";
        EXPECT_TRUE(childrenOf(::getpid()).empty()) << "a worker outlived the batch";
        for (qint64 tt : {2, 9}) {
            SCOPED_TRACE(tt);
            EXPECT_EQ(databaseDigest(unpacked(unitFolder(tt))), expected[tt]);
        }
        if (c.signal == SIGSTOP) {
            // The quarter of a minute waited for the hung worker: the log said
            // every few seconds how far the batch was and for how long it ran.
            const QStringList said = log.lines.filter(QRegularExpression(QStringLiteral(
                "^Đã làm [0-3]/3 đơn vị\\.\\.\\. \\(đã chạy 0:[0-9]{2}(, còn khoảng [0-9]+:[0-9]{2})?\\)$")));
            EXPECT_GE(said.size(), 2) << log.lines.join('\n').toStdString();
            EXPECT_EQ(said.size(), log.lines.filter(QStringLiteral("Đã làm ")).size()) << log.lines.join('\n').toStdString();
        }
    }
}

// One worker makes unit after unit in its one process. Killed or hung in the
// middle of one, it fails that unit alone: the units it made before stay
// made, and those it had not started go to a new worker.
TEST_F(BatchPackageTest, AWorkerOfManyUnitsThatDiesFailsOnlyTheUnitUnderWay)
{
    const QString runs = tmp.path() + QStringLiteral("/runs");
    worker = tmp.path() + QStringLiteral("/counted.sh");
    QFile script(worker);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\ntouch '%1'/$$\nexec \"%2\"\n").arg(runs, QStringLiteral(UNIT_WORKER)).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    std::map<qint64, QString> expected;
    ASSERT_NO_FATAL_FAILURE(manualDigests({2, 4, 7}, expected));
    const struct {
        const char* name;
        int signal;
        QString logged;
    } cases[] = {
        {"killed", SIGKILL, QStringLiteral("bị dừng bởi tín hiệu 9")},
        {"hung", SIGSTOP, QStringLiteral("không báo gì trong 15 giây")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(runs).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(runs));
        pid_t victim = 0;
        const auto out = runSignallingUnit5({{1}, {2}, {3}, {4}, {5}, {6}, {7}}, 1, c.signal, victim);
        ASSERT_NE(victim, 0) << "no worker seen at work on TT 5";
        EXPECT_EQ(out.made, 6) << log.lines.join('\n').toStdString();
        EXPECT_EQ(out.failed, 1);
        ASSERT_NO_FATAL_FAILURE(expectUnit5FailedWith(QStringLiteral("[5/7]"), c.logged));
        EXPECT_EQ(resultEntries(), (QStringList{"1", "2", "3", "4", "6", "7"}));
        // The first copy and the first unit alone, then 2 to 5 in one worker, 6 and 7 in the next.
        EXPECT_EQ(QDir(runs).entryList(QDir::Files).size(), 4);
        EXPECT_TRUE(childrenOf(::getpid()).empty()) << "a worker outlived the batch";
        for (qint64 tt : {2, 4, 7}) {
            SCOPED_TRACE(tt);
            EXPECT_EQ(databaseDigest(unpacked(unitFolder(tt))), expected[tt]);
        }
    }
}

// Esc while a worker goes from unit to unit: the unit under way ends, no
// other is given to it, and the worker ends.
TEST_F(BatchPackageTest, EscGivesAWorkerOfManyUnitsNoOther)
{
    log.onLine = [this](const QString& line) {
        if (line.startsWith(QStringLiteral("[3/6]")))
            monitor.stop = true;
    };
    const auto out = runBatch({{1}, {2}, {3}, {4}, {5}, {6}}, 1);
    log.onLine = nullptr;
    EXPECT_TRUE(out.stopped);
    // The worker had been given TT 4 when TT 3 was reported.
    EXPECT_EQ(out.made, 4) << log.lines.join('\n').toStdString();
    EXPECT_EQ(out.failed, 0);
    EXPECT_EQ(resultEntries(), (QStringList{"1", "2", "3", "4"}));
    EXPECT_TRUE(log.lines.last().contains(QStringLiteral("chưa làm 2"))) << log.lines.last().toStdString();
    EXPECT_TRUE(childrenOf(::getpid()).empty()) << "a worker outlived the batch";
}

// A worker that said done reads its next job as strictly as its first: out
// of form, of another kind, or a flood, it is refused before a file is
// touched, and the unit made before stays.
TEST_F(BatchPackageTest, AWorkersNextJobIsReadStrictly)
{
    const QString scratch = result + QStringLiteral("/.qen10lic-tam");
    ASSERT_TRUE(QDir().mkpath(scratch));
    const auto job = [&](qint64 tt) {
        return qen::UnitJob{tt, source, source, scratch + u'/' + QString::number(tt), unitFolder(tt), kPassword,
                            kPassword, 1};
    };
    QByteArray flood = "qen10lic-unit-job 1\nsource ";
    flood += QByteArray(100 << 20, 'a');
    const struct {
        const char* name;
        QByteArray next;
        QString refused;
    } cases[] = {
        {"a number out of form", qen::encodeUnitJob(job(3)).replace("tt 3", "tt 03"), QStringLiteral("không đúng dạng")},
        {"a staging folder out of place",
         qen::encodeUnitJob([&] { auto j = job(3); j.stagingFolder = source; return j; }()),
         QStringLiteral("không đúng dạng")},
        {"another kind", qen::encodeJobText("qen10lic-compaction-job", {{"working", source}}),
         QStringLiteral("không phải việc tạo file cho đơn vị")},
        {"a flood", flood, QStringLiteral("dài quá")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(unitFolder(2)).removeRecursively();
        qen::UnitWorkerProcess process(worker, qen::encodeUnitJob(job(2)), qen::UnitWorkerProcess::Jobs::Many);
        QElapsedTimer t;
        t.start();
        while (!process.waitsForJob() && !process.over() && t.elapsed() < 60000)
            qen::waitForWorkerProcesses({&process}, 50);
        ASSERT_TRUE(process.waitsForJob()) << process.why().toStdString();
        process.sendNext(c.next);
        t.start();
        while (!process.over() && t.elapsed() < 30000)
            qen::waitForWorkerProcesses({&process}, 50);
        ASSERT_TRUE(process.over());
        EXPECT_LT(t.elapsed(), 5000);
        EXPECT_FALSE(process.made());
        EXPECT_TRUE(process.failedInForm());
        EXPECT_TRUE(process.why().contains(c.refused)) << process.why().toStdString();
        EXPECT_EQ(QDir(unitFolder(2)).entryList(QDir::Files), (QStringList{"QEN10LIC.ZIP", "ZAVEZO10.E"}));
        EXPECT_FALSE(QFileInfo::exists(unitFolder(3)));
        EXPECT_EQ(fileHash(source + QStringLiteral("/ZAVEZO10.E")), masterHash);
        EXPECT_EQ(QDir(source).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"ZAVEZO10.E"});
    }
}

// The batch takes nothing but a whole answer in form for a unit made: a
// worker that made the unit but says so out of form has failed, and what it
// put in place goes.
TEST_F(BatchPackageTest, AnAnswerOutOfFormFailsTheUnitAndLeavesNothing)
{
    const QString real = QStringLiteral(UNIT_WORKER);
    const struct {
        const char* name;
        QString script; // the real worker's answer, spoilt
        QString logged;
    } cases[] = {
        // Its last line cut as the worker dies: a worker that said done
        // lives on, waiting for its next job, so a filter waiting for its end
        // would wait with it.
        {"last line cut",
         QStringLiteral("f=$(mktemp -u) && mkfifo \"$f\" || exit 9\nexec 3<&0\n\"%1\" <&3 3<&- >\"$f\" & w=$!\n"
                        "while IFS= read -r l; do\n"
                        "  if [ \"$l\" = done ]; then printf don; kill -9 $w; break; fi\n"
                        "  echo \"$l\"\n"
                        "done <\"$f\"\nrm -f \"$f\"")
             .arg(real),
         QStringLiteral("dòng cuối bị cắt")},
        {"cut short", QStringLiteral("\"%1\" | head -n 1").arg(real), QStringLiteral("mà không báo kết quả")},
        // Unbuffered: each line goes by as the worker writes it.
        {"unknown last line", QStringLiteral("\"%1\" | sed -u 's/^done$/xong/'").arg(real),
         QStringLiteral("không đúng dạng (dòng")},
        {"a line after the last", QStringLiteral("\"%1\"; echo alive").arg(real),
         QStringLiteral("còn dòng sau dòng kết quả")},
        {"no first line", QStringLiteral("\"%1\" | sed -u 1d").arg(real), QStringLiteral("dòng đầu không phải")},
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
        script.remove();
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\n" + c.script + "\n").toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QElapsedTimer took;
        took.start();
        const auto out = runBatch({{5}});
        EXPECT_LT(took.elapsed(), 30000) << "nothing waits for a limit";
        EXPECT_EQ(out.made, 0) << log.lines.join('\n').toStdString();
        EXPECT_EQ(out.failed, 1);
        const QStringList line = log.lines.filter(QStringLiteral("[1/1] TT 5: lỗi: "));
        ASSERT_EQ(line.size(), 1) << log.lines.join('\n').toStdString();
        EXPECT_TRUE(line.front().contains(c.logged)) << line.front().toStdString();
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
        qen::setFlushObserver([&](qen::Flushed what, const QString& path) {
            packageFlushed = packageFlushed || (what == qen::Flushed::File && path.endsWith(QStringLiteral(".part")));
            if (!failed && c.fails(what, path, packageFlushed)) {
                failed = true;
                throw qen::Error(QStringLiteral("Không ghi được xuống thiết bị: ") + path);
            }
        });
        const auto noObserver = qScopeGuard([] { qen::setFlushObserver({}); });
        qen::NoWorkMonitor none;
        const qen::UnitJob job{5, source, source, staging, unitFolder(5), kPassword, kPassword, 1};
        EXPECT_THROW(qen::makeUnit(job, scripts, none), qen::Error);
        EXPECT_TRUE(failed);
        EXPECT_FALSE(QFileInfo::exists(staging));
        if (c.folderThere) {
            // The old package put back as it was, the unit's working copy not left.
            EXPECT_EQ(QDir(unitFolder(5)).entryList(QDir::Files, QDir::Name).join(u' '),
                      QStringLiteral("QEN10LIC.ZIP ghi-chu.txt"));
            QFile old(unitFolder(5) + QStringLiteral("/QEN10LIC.ZIP"));
            EXPECT_TRUE(old.open(QIODevice::ReadOnly));
            EXPECT_EQ(old.readAll(), "old");
        } else {
            EXPECT_FALSE(QFileInfo::exists(unitFolder(5)));
        }
    }
}

// Before any unit is put in place the batch knows the room it needs (the
// first unit, made out of sight, measured); a device that cannot hold it is
// said so in one line with both figures, and nothing is made.
TEST_F(BatchPackageTest, ADeviceTooSmallIsSaidSoBeforeAnyUnit)
{
    result = tmp.path() + QStringLiteral("/nhỏ");
    std::optional<TmpfsMount> small(std::in_place, result, 6 * 1024);
    if (!small->mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (not root): the device too small is not tried";

    const auto out = runBatch({{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}}, 3);
    EXPECT_TRUE(out.noRoom) << log.lines.join('\n').toStdString();
    EXPECT_EQ(out.made, 0);
    EXPECT_EQ(out.failed, 0);
    EXPECT_GT(out.roomNeeded, out.roomFree);
    EXPECT_GT(out.unitFolderBytes, 0);
    const QStringList line = log.lines.filter(QStringLiteral("không đủ chỗ"));
    ASSERT_EQ(line.size(), 1) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(line.front().contains(QStringLiteral("cần khoảng")) && line.front().contains(QStringLiteral("chỉ còn")))
        << line.front().toStdString();
    EXPECT_TRUE(line.front().contains(QStringLiteral("9 đơn vị"))) << line.front().toStdString();
    EXPECT_TRUE(resultEntries().isEmpty()) << resultEntries().join(' ').toStdString();
    std::printf("a unit folder %lld bytes; needed %lld, free %lld\n", static_cast<long long>(out.unitFolderBytes),
                static_cast<long long>(out.roomNeeded), static_cast<long long>(out.roomFree));

    // The same batch where there is room: made, with the figures it saw.
    small.reset();
    log.lines.clear();
    const auto roomy = runBatch({{1}, {2}, {3}}, 3);
    EXPECT_EQ(roomy.made, 3) << log.lines.join('\n').toStdString();
    EXPECT_FALSE(roomy.noRoom);
    EXPECT_GT(roomy.roomFree, roomy.roomNeeded);
}

// Nothing in a unit's folder that the batch did not put there is removed or
// renamed: an operator's working copy put there while the batch runs (into a
// folder that was there, or one made meanwhile), with an old package beside it.
TEST_F(BatchPackageTest, AnOperatorsCopyPutThereDuringTheBatchStays)
{
    for (const bool folderThere : {true, false}) {
        SCOPED_TRACE(folderThere ? "into a folder that was there" : "into a folder made meanwhile");
        QDir(result).removeRecursively();
        log.lines.clear();
        if (folderThere) {
            ASSERT_TRUE(QDir().mkpath(unitFolder(5)));
        }
        const QByteArray mine = "the operator's own copy";
        log.onLine = [&](const QString& line) {
            if (!line.startsWith(QStringLiteral("[1/2] TT 2: ")))
                return;
            QDir().mkpath(unitFolder(5));
            for (const char* name : {"/ZAVEZO10.E", "/QEN10LIC.ZIP"}) {
                QFile f(unitFolder(5) + QString::fromLatin1(name));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(mine);
            }
        };
        const auto out = runBatch({{2}, {5}}, 1);
        log.onLine = nullptr;
        EXPECT_EQ(out.made, 1) << log.lines.join('\n').toStdString();
        EXPECT_EQ(out.failed, 1);
        EXPECT_EQ(log.lines.filter(QStringLiteral("[2/2] TT 5: lỗi: ")).size(), 1) << log.lines.join('\n').toStdString();
        for (const char* name : {"/ZAVEZO10.E", "/QEN10LIC.ZIP"}) {
            QFile f(unitFolder(5) + QString::fromLatin1(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
            EXPECT_EQ(f.readAll(), mine) << name;
        }
        EXPECT_EQ(QDir(unitFolder(5)).entryList(QDir::Files), (QStringList{"QEN10LIC.ZIP", "ZAVEZO10.E"}));
    }
}

// The worker on its own, on a unit folder that holds an operator's working
// copy (the batch would have skipped it): the unit fails, the copy stays.
TEST_F(BatchPackageTest, TheWorkerAloneLeavesAnOperatorsCopy)
{
    ASSERT_TRUE(QDir().mkpath(unitFolder(5)));
    ASSERT_TRUE(QDir().mkpath(result + QStringLiteral("/.qen10lic-tam")));
    ASSERT_TRUE(QFile::copy(source + QStringLiteral("/ZAVEZO10.E"), unitFolder(5) + QStringLiteral("/ZAVEZO10.E")));
    const QByteArray before = fileHash(unitFolder(5) + QStringLiteral("/ZAVEZO10.E"));
    const qen::UnitJob job{5, source, source, result + QStringLiteral("/.qen10lic-tam/5"), unitFolder(5), kPassword,
                           kPassword, 1};
    qen::UnitWorkerProcess process(worker, qen::encodeUnitJob(job));
    QElapsedTimer t;
    t.start();
    while (!process.over() && t.elapsed() < 60000)
        qen::waitForWorkerProcesses({&process}, 50);
    ASSERT_TRUE(process.over());
    EXPECT_FALSE(process.made());
    EXPECT_TRUE(process.failedInForm());
    EXPECT_TRUE(process.why().contains(QStringLiteral("đã có"))) << process.why().toStdString();
    EXPECT_EQ(fileHash(unitFolder(5) + QStringLiteral("/ZAVEZO10.E")), before);
    EXPECT_EQ(QDir(unitFolder(5)).entryList(QDir::Files), QStringList{"ZAVEZO10.E"});
    EXPECT_FALSE(QFileInfo::exists(result + QStringLiteral("/.qen10lic-tam/5")));
}

// As many workers as the hardware threads, no more than the units or what
// free memory holds, at least one.
TEST(UnitWorkerCount, FollowsTheThreadsTheUnitsAndTheFreeMemory)
{
    constexpr std::uint64_t w = qen::kUnitWorkerMemory;
    const struct {
        unsigned units, threads;
        std::uint64_t memory;
        unsigned expected;
    } cases[] = {
        {100, 15, 64 * w, 15},    // the threads
        {3, 15, 64 * w, 3},       // the units
        {100, 15, 4 * w + 1, 4},  // free memory
        {100, 15, w - 1, 1},      // less than one worker's room: one all the same
        {100, 15, 0, 15},         // the system does not say
        {0, 15, 64 * w, 1},       // nothing to do: one
        {100, 0, 64 * w, 1},      // no threads known: one
        {100000, 2, 64 * w, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qen::unitWorkerCount(c.units, c.threads, c.memory), c.expected)
            << c.units << " units, " << c.threads << " threads, " << c.memory << " bytes";
}

// On this machine the count follows the CPU affinity, as `taskset` sets it.
TEST(UnitWorkerCount, FollowsTheAffinity)
{
    cpu_set_t before;
    ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned onOne = qen::unitWorkerCount(100);
    ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(onOne, 1u);
}

// A job larger than the socket holds (the first copy's list of every unit)
// goes as the worker reads it: starting a worker that reads late does not
// hold the batch's thread, and the whole job arrives.
TEST_F(BatchPackageTest, ALargeJobGoesWithoutHoldingTheBatch)
{
    worker = tmp.path() + QStringLiteral("/late-worker.sh");
    QFile script(worker);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nsleep 1\nexec \"%1\"\n").arg(QStringLiteral(UNIT_WORKER)).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    qen::UnitJob job{0, tmp.path() + QStringLiteral("/không có"), source, result + QStringLiteral("/.qen10lic-tam/chung"), QString(),
                     kPassword, kPassword, 1};
    for (qint64 tt = 1; tt <= 300000; ++tt)
        job.group.push_back(tt);
    const QByteArray text = qen::encodeUnitJob(job);
    ASSERT_GT(text.size(), 2'000'000);
    QElapsedTimer started;
    started.start();
    qen::UnitWorkerProcess process(worker, text);
    EXPECT_LT(started.elapsed(), 500);
    while (!process.over() && started.elapsed() < 30000)
        qen::waitForWorkerProcesses({&process}, 50);
    ASSERT_TRUE(process.over());
    EXPECT_FALSE(process.made());
    EXPECT_TRUE(process.why().contains(QStringLiteral("không có"))) << process.why().toStdString();
}

// The job reaches the worker as it was sent, whatever a path holds.
TEST(UnitJob, TravelsWhole)
{
    const qen::UnitJob job{-42,
                           QStringLiteral("/gốc\nhai dòng"),
                           QStringLiteral("/a b%20c"),
                           QStringLiteral("/kết quả/.qen10lic-tam/-42"),
                           QStringLiteral("/kết quả/-42"),
                           QStringLiteral(" pass word "),
                           QStringLiteral("x\ny"),
                           3,
                           {7, -8},
                           true};
    const qen::UnitJob back = qen::decodeUnitJob(qen::parseJobText(qen::encodeUnitJob(job)));
    EXPECT_EQ(back.tt, job.tt);
    EXPECT_EQ(back.sourceFolder, job.sourceFolder);
    EXPECT_EQ(back.masterFolder, job.masterFolder);
    EXPECT_EQ(back.stagingFolder, job.stagingFolder);
    EXPECT_EQ(back.unitFolder, job.unitFolder);
    EXPECT_EQ(back.connectionPassword, job.connectionPassword);
    EXPECT_EQ(back.scriptPassword, job.scriptPassword);
    EXPECT_EQ(back.zipThreads, 3u);
    EXPECT_EQ(back.group, job.group);
    EXPECT_TRUE(back.firstCopy);

    const QByteArray text = qen::encodeUnitJob(job);
    for (const QByteArray& bad : {QByteArray(text).replace("zip-threads 3", "zip-threads 0"),
                                  QByteArray(text).replace("zip-threads 3", "zip-threads 1025"),
                                  QByteArray(text).replace("tt -42", "tt %2B42"),
                                  QByteArray(text).replace("qen10lic-unit-job", "qen10lic-other-job")})
        EXPECT_THROW(qen::decodeUnitJob(qen::parseJobText(bad)), qen::Error) << bad.toStdString();
}

// Before any file is touched: the folders must be laid out as the batch lays
// them out, and none that the worker empties may be or hold what must stay.
TEST(UnitJob, PathsOutOfPlaceAreRefused)
{
    QTemporaryDir tmp;
    const QString source = tmp.path() + QStringLiteral("/gốc");
    const QString result = tmp.path() + QStringLiteral("/kq");
    const QString scratch = result + QStringLiteral("/.qen10lic-tam");
    ASSERT_TRUE(QDir().mkpath(source) && QDir().mkpath(scratch));
    ASSERT_TRUE(QFile(source + QStringLiteral("/ZAVEZO10.E")).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::link(source, scratch + QStringLiteral("/7")));        // a staging folder that is the source
    ASSERT_TRUE(QFile::link(source, result + QStringLiteral("/8")));         // a unit folder that is the source
    ASSERT_TRUE(QDir().mkpath(tmp.path() + QStringLiteral("/other/.qen10lic-tam")));
    ASSERT_TRUE(QDir().mkpath(tmp.path() + QStringLiteral("/m")));

    const qen::UnitJob good{5, scratch + QStringLiteral("/chung"), source, scratch + QStringLiteral("/5"),
                            result + QStringLiteral("/5"), {}, {}, 1};
    EXPECT_NO_THROW(qen::requireUnitJobPaths(good));
    qen::UnitJob group = good;
    group.group = {5, 6};
    group.stagingFolder = scratch + QStringLiteral("/nhom-1");
    group.unitFolder.clear();
    EXPECT_NO_THROW(qen::requireUnitJobPaths(group));

    const auto changed = [&](auto change) {
        qen::UnitJob job = good;
        change(job);
        return job;
    };
    const std::pair<const char*, qen::UnitJob> bad[] = {
        {"staging is the working folder", changed([](auto& j) { j.stagingFolder = QStringLiteral("."); })},
        {"staging is the source", changed([&](auto& j) { j.stagingFolder = source; })},
        {"staging links to the source", changed([&](auto& j) {
             j.tt = 7;
             j.stagingFolder = scratch + QStringLiteral("/7");
             j.unitFolder = result + QStringLiteral("/7");
         })},
        {"the unit folder links to the source", changed([&](auto& j) {
             j.tt = 8;
             j.stagingFolder = scratch + QStringLiteral("/8");
             j.unitFolder = result + QStringLiteral("/8");
         })},
        {"staging is the scratch folder", changed([&](auto& j) { j.stagingFolder = scratch; })},
        {"staging through ..", changed([&](auto& j) { j.stagingFolder = scratch + QStringLiteral("/5/.."); })},
        {"staging outside the scratch folder", changed([&](auto& j) { j.stagingFolder = result + QStringLiteral("/5"); })},
        {"staging in another result's scratch",
         changed([&](auto& j) { j.stagingFolder = tmp.path() + QStringLiteral("/other/.qen10lic-tam/5"); })},
        {"the unit folder of another TT", changed([&](auto& j) { j.unitFolder = result + QStringLiteral("/6"); })},
        {"staging of another TT", changed([&](auto& j) { j.stagingFolder = scratch + QStringLiteral("/6"); })},
        {"no unit folder", changed([](auto& j) { j.unitFolder.clear(); })},
        {"the unit folder holds the source", changed([&](auto& j) {
             j.sourceFolder = result + QStringLiteral("/5/x");
         })},
        {"staging holds the master's folder", changed([&](auto& j) {
             j.masterFolder = scratch + QStringLiteral("/5/gốc");
         })},
        {"the master a link into the unit folder", changed([&](auto& j) {
             ASSERT_TRUE(QDir().mkpath(result + QStringLiteral("/5")));
             ASSERT_TRUE(QFile(result + QStringLiteral("/5/ZAVEZO10.E")).open(QIODevice::WriteOnly));
             ASSERT_TRUE(QFile::link(result + QStringLiteral("/5/ZAVEZO10.E"), tmp.path() + QStringLiteral("/m/ZAVEZO10.E")));
             j.masterFolder = tmp.path() + QStringLiteral("/m");
         })},
        {"no source", changed([](auto& j) { j.sourceFolder = QStringLiteral("  "); })},
        {"a group copy with a unit folder", changed([&](auto& j) {
             j.group = {5};
             j.stagingFolder = scratch + QStringLiteral("/nhom-1");
         })},
    };
    for (const auto& [what, job] : bad)
        EXPECT_THROW(qen::requireUnitJobPaths(job), qen::Error) << what;
}

// The real worker refuses a job out of form before it touches a file, and a
// flood of a line at once.
TEST_F(BatchPackageTest, TheWorkerRefusesBeforeTouchingAFile)
{
    const auto runWorker = [this](const QByteArray& job, qint64& ms) {
        QElapsedTimer t;
        t.start();
        qen::UnitWorkerProcess process(worker, job);
        while (!process.over() && t.elapsed() < 30000)
            qen::waitForWorkerProcesses({&process}, 50);
        ms = t.elapsed();
        EXPECT_TRUE(process.over());
        EXPECT_FALSE(process.made());
        return process.why();
    };
    const QString scratch = result + QStringLiteral("/.qen10lic-tam");
    ASSERT_TRUE(QDir().mkpath(scratch));
    const QStringList sourceBefore = QDir(source).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    qint64 ms = 0;
    for (const QString& staging : {source, QStringLiteral("."), scratch + QStringLiteral("/../../gốc")}) {
        const qen::UnitJob job{2, source, source, staging, result + QStringLiteral("/2"), kPassword, kPassword, 1};
        const QString why = runWorker(qen::encodeUnitJob(job), ms);
        EXPECT_TRUE(why.contains(QStringLiteral("không đúng dạng"))) << why.toStdString();
        EXPECT_EQ(fileHash(source + QStringLiteral("/ZAVEZO10.E")), masterHash) << staging.toStdString();
        EXPECT_EQ(QDir(source).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), sourceBefore);
    }
    EXPECT_TRUE(QDir(QStringLiteral(".")).exists());

    QByteArray flood = "qen10lic-unit-job 1\nsource ";
    flood += QByteArray(100 << 20, 'a');
    const QString why = runWorker(flood, ms);
    EXPECT_TRUE(why.contains(QStringLiteral("dài quá"))) << why.toStdString();
    EXPECT_LT(ms, 1000);
}

} // namespace

namespace {

// Every name below `folder` with its bytes, links not followed.
std::map<QString, QByteArray> treeOf(const QString& folder)
{
    std::map<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QFile f(info.filePath());
        out[info.filePath()] = info.isSymLink() ? "-> " + info.symLinkTarget().toUtf8()
                               : info.isDir()   ? QByteArray("/")
                               : f.open(QIODevice::ReadOnly) ? f.readAll()
                                                             : QByteArray("?");
    }
    return out;
}

// An operator's folder, of the kind a link may lead to: notes, a package, a
// unit's folder, a folder named like a staging folder.
QString operatorsFolder(const QString& at)
{
    for (const char* name : {"/ghi chú.txt", "/QEN10LIC.ZIP", "/5/ZAVEZO10.E", "/7/ghi chú", "/chung/x"}) {
        const QString path = at + QString::fromUtf8(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray("của người dùng: ") + name);
    }
    return at;
}

} // namespace

// A link where the batch expects its own folder is left as it is, and so is
// all it leads to, whether it is there before the batch or put there while
// it runs: the batch works and removes through the folders it made.
TEST_F(BatchPackageTest, NothingIsRemovedThroughALink)
{
    const QString target = operatorsFolder(tmp.path() + QStringLiteral("/của người dùng"));
    const auto before = treeOf(target);
    const QString scratch = result + QStringLiteral("/.qen10lic-tam");
    const struct {
        const char* name;
        bool linkBefore;                 // at the scratch folder's name, before the batch
        std::function<void()> meanwhile; // once the first unit's line is out
        int made;
        QString link; // where the link is at the end: one inside the scratch folder goes with it, as a link
        std::function<void()> before = {}; // sets the scene before the batch
    } cases[] = {
        {"a killed run's scratch folder holding links at the names of the batch's folders", false, nullptr, 3, QString(),
         [&] {
             QDir().mkpath(scratch);
             for (const char* name : {"/chung", "/dau", "/nhom-1", "/5", "/7"})
                 QFile::link(target, scratch + QString::fromLatin1(name));
             QFile::link(target + QStringLiteral("/ghi chú.txt"), scratch + QStringLiteral("/ghi chú"));
         }},
        {"a link at the scratch folder before the batch", true, nullptr, 0, scratch},
        {"the scratch folder swapped for a link during the batch", false,
         [&] {
             QDir().rename(scratch, result + QStringLiteral("/tạm đã chuyển"));
             QFile::link(target, scratch);
         },
         1, scratch},
        {"a link at a unit's staging folder during the batch", false, [&] { QFile::link(target, scratch + "/5"); }, 2, QString()},
        {"a link at a unit's staging folder to a folder of that name", false,
         [&] { QFile::link(target + "/5", scratch + "/5"); }, 2, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(result).removeRecursively();
        log.lines.clear();
        ASSERT_TRUE(QDir().mkpath(result));
        if (c.linkBefore) {
            ASSERT_TRUE(QFile::link(target, scratch));
        }
        if (c.before)
            c.before();
        bool done = false;
        log.onLine = [&](const QString& line) {
            if (c.meanwhile && !done && line.startsWith(QStringLiteral("[1/3] TT 2: "))) {
                done = true;
                c.meanwhile();
            }
        };
        qen::BatchPackageCommand::Outcome out;
        if (c.linkBefore) {
            try {
                runBatch({{2}, {5}, {7}}, 1);
                ADD_FAILURE() << "the batch ran through a link";
            } catch (const qen::Error& e) {
                EXPECT_TRUE(e.text().contains(QStringLiteral("là một liên kết"))) << e.text().toStdString();
                EXPECT_FALSE(e.text().contains(u'\n'));
            }
        } else {
            out = runBatch({{2}, {5}, {7}}, 1);
            EXPECT_EQ(done, c.meanwhile != nullptr);
            EXPECT_EQ(out.made, c.made) << log.lines.join('\n').toStdString();
            EXPECT_EQ(out.made + out.failed, 3) << log.lines.join('\n').toStdString();
        }
        log.onLine = nullptr;
        EXPECT_EQ(treeOf(target), before) << log.lines.join('\n').toStdString();
        if (!c.link.isEmpty()) {
            EXPECT_TRUE(QFileInfo(c.link).isSymLink()) << "the link itself stays";
        }
    }
}

// Jobs the worker must refuse, each with a clear line and nothing touched: a
// compaction naming the master, the source folder or files outside the
// result folder, or writing over an operator's files; a unit whose staging
// folder is not the very one the batch made.
TEST_F(BatchPackageTest, TheWorkerRefusesJobsItShouldNotDo)
{
    const QString master = source + QStringLiteral("/ZAVEZO10.E");
    const QString scratch = result + QStringLiteral("/.qen10lic-tam");
    const QString elsewhere = tmp.path() + QStringLiteral("/nơi khác");
    const QString sourceLink = tmp.path() + QStringLiteral("/liên kết tới gốc");
    ASSERT_TRUE(QDir().mkpath(scratch));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::copy(master, result + QStringLiteral("/ZAVEZO10.E")));
    ASSERT_TRUE(QFile::copy(master, elsewhere + QStringLiteral("/ZAVEZO10.E")));
    ASSERT_TRUE(QFile::link(source, sourceLink));
    operatorsFolder(tmp.path() + QStringLiteral("/của người dùng"));
    const auto compaction = [&](const QString& folder, const QString& resultFolder) {
        return qen::encodeCompactionJob({folder + QStringLiteral("/ZAVEZO10.E"), folder + QStringLiteral("/ZAVEZO.BK"),
                                         folder + QStringLiteral("/ZAVEZO10.E.new"), source, resultFolder, kPassword,
                                         kPassword});
    };
    const auto unit = [&](const QString& stagingIdentity) {
        qen::UnitJob job{5, source, source, scratch + QStringLiteral("/5"), unitFolder(5), kPassword, kPassword, 1};
        job.stagingIdentity = stagingIdentity;
        return qen::encodeUnitJob(job);
    };
    const auto writeFile = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    };
    const struct {
        const char* name;
        std::function<QByteArray()> job; // may set the scene first
        const char* says;
        std::function<void()> after; // puts the scene back
    } cases[] = {
        {"the master itself", [&] { return compaction(source, source); }, "trùng", nullptr},
        {"the master, its result folder a link to the source folder",
         [&] { return compaction(sourceLink, sourceLink); }, "trùng", nullptr},
        {"files in the source folder, the result folder elsewhere", [&] { return compaction(source, result); },
         "không nằm trong thư mục kết quả", nullptr},
        {"files outside the result folder", [&] { return compaction(elsewhere, result); },
         "không nằm trong thư mục kết quả", nullptr},
        {"an operator's ZAVEZO.BK",
         [&] {
             writeFile(result + QStringLiteral("/ZAVEZO.BK"), "the operator's backup");
             return compaction(result, result);
         },
         "ZAVEZO.BK đã có mà không phải do chương trình tạo",
         [&] { QFile::remove(result + QStringLiteral("/ZAVEZO.BK")); }},
        {"an operator's ZAVEZO10.E.new",
         [&] {
             writeFile(result + QStringLiteral("/ZAVEZO10.E.new"), "the operator's copy");
             return compaction(result, result);
         },
         "ZAVEZO10.E.new đã có mà không phải do chương trình tạo",
         [&] { QFile::remove(result + QStringLiteral("/ZAVEZO10.E.new")); }},
        {"a link at ZAVEZO.BK to an operator's file",
         [&] {
             QFile::link(tmp.path() + QStringLiteral("/của người dùng/ghi chú.txt"), result + QStringLiteral("/ZAVEZO.BK"));
             return compaction(result, result);
         },
         "ZAVEZO.BK đã có mà không phải do chương trình tạo",
         [&] { QFile::remove(result + QStringLiteral("/ZAVEZO.BK")); }},
        {"a staging folder that is there, made by no one of this run",
         [&] {
             QDir().mkpath(scratch + QStringLiteral("/5"));
             writeFile(scratch + QStringLiteral("/5/của người khác"), "another user's file");
             if (::geteuid() == 0) { // another user's, when we may give it one
                 EXPECT_EQ(::chown(QFile::encodeName(scratch + QStringLiteral("/5")).constData(), 65534, 65534), 0);
             }
             return unit(QString());
         },
         "đã có mà không phải do lần chạy này tạo", [&] { QDir(scratch + QStringLiteral("/5")).removeRecursively(); }},
        {"a staging folder of ours, not the one the batch made",
         [&] {
             QDir().mkpath(scratch + QStringLiteral("/5"));
             writeFile(scratch + QStringLiteral("/5/ghi chú"), "kept");
             return unit(QStringLiteral("1-2"));
         },
         "không phải thư mục mà lần chạy này đã tạo",
         [&] { QDir(scratch + QStringLiteral("/5")).removeRecursively(); }},
        {"a staging folder that is a link",
         [&] {
             QFile::link(tmp.path() + QStringLiteral("/của người dùng/5"), scratch + QStringLiteral("/5"));
             return unit(QString());
         },
         "không nằm trong thư mục .qen10lic-tam", [&] { QFile::remove(scratch + QStringLiteral("/5")); }},
        {"the scratch folder a link",
         [&] {
             QDir(scratch).removeRecursively();
             QFile::link(tmp.path() + QStringLiteral("/của người dùng"), scratch);
             return unit(QString());
         },
         "không nằm trong thư mục .qen10lic-tam",
         [&] {
             QFile::remove(scratch);
             QDir().mkpath(scratch);
         }},
    };
    int refused = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray job = c.job();
        const auto before = treeOf(tmp.path());
        qen::UnitWorkerProcess process(worker, job);
        QElapsedTimer t;
        t.start();
        while (!process.over() && t.elapsed() < 60000)
            qen::waitForWorkerProcesses({&process}, 50);
        ASSERT_TRUE(process.over());
        EXPECT_FALSE(process.made());
        EXPECT_TRUE(process.failedInForm());
        EXPECT_TRUE(process.why().contains(QString::fromUtf8(c.says))) << process.why().toStdString();
        EXPECT_EQ(treeOf(tmp.path()), before) << "nothing touched";
        refused += !process.made() && process.why().contains(QString::fromUtf8(c.says));
        std::printf("  %-62s refused: %s\n", c.name, qen::oneLogLine(process.why()).toUtf8().constData());
        if (c.after)
            c.after();
    }
    std::printf("job table: %d jobs, %d refused with their line, nothing touched\n",
                static_cast<int>(std::size(cases)), refused);
    EXPECT_EQ(qen::test::fileHash(master), masterHash);
}
