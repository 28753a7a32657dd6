// The disk failing at every point of a command: for each kind of call, the
// command runs once clean to count the calls, then once for every n with the
// n-th call failing, until a run goes by without the fault firing. After each
// run the promises hold: the master is unchanged; the command either made
// what it says, whole, or says in one message why not (the system's own
// text), leaves nothing under a result's name, and loses no unit.
//
// A kind with more than kStrideAbove calls (the engine's page writes while a
// package is made) is walked with a stride unless QEN_FAULTS_ALL=1 asks for
// every n; QEN_FAULT_JOBS sets how many runs go side by side (2).
#include "sample_db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>
#include <vector>

namespace {

using namespace qen::test;

constexpr qint64 kKeptUnit = 3;
constexpr int kUnits = 6;
constexpr int kStrideAbove = 120;
constexpr int kRunTimeoutMs = 180000;

struct Kind {
    const char* name;
    int error; // what the disk says
};

// A full disk is what a write most often meets; the rest fail as a device does.
const Kind kKinds[] = {
    {"write", ENOSPC}, {"pwrite", EIO},     {"fsync", EIO},     {"rename", EIO},
    {"copy", EIO},     {"open_write", EIO}, {"open_read", EIO}, {"ftruncate", ENOSPC},
};

const char* const kCommands[] = {"open", "prune", "package", "batch"};

QString systemText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// What a child printed and what the preloaded library saw.
struct FaultRun {
    int n = 0;          // the call that failed; 0 for the clean run
    QString folder;     // the run's own source and result folders live here
    QStringList lines;  // the driver's output
    QString stderrText;
    QString report;     // the preloaded library's
    bool exited = false;
    bool crashed = false; // ended by a signal, not hung
    int exitCode = -1;

    bool fired() const { return report.contains(QStringLiteral("fired ")); }
    // Firebird's own call: what the device said reaches us only as far as
    // Firebird passes it on (a failed read-write open it retries read-only and
    // calls "no permission"; a failed page write may end in a restore that
    // "completed" without a table). The data must be safe all the same.
    bool inEngine() const
    {
        const QString call = firedCall();
        return call.contains(QStringLiteral("/firebird/")) || call.contains(QStringLiteral("libfbclient"));
    }
    QString firedCall() const
    {
        const auto m = QRegularExpression(QStringLiteral("^fired .*$"), QRegularExpression::MultilineOption)
                           .match(report);
        return m.hasMatch() ? m.captured(0) : QStringLiteral("(none)");
    }
    // Every process of the run says the counts it shares at its exit; the
    // driver, which outlives its children, says them last.
    long calls(const QString& kind) const
    {
        auto matches = QRegularExpression(QStringLiteral("^calls %1 (\\d+)$").arg(kind),
                                          QRegularExpression::MultilineOption)
                           .globalMatch(report);
        long count = -1;
        while (matches.hasNext())
            count = matches.next().captured(1).toLong();
        return count;
    }
    // The engine's lock files: the run's own folder, so its calls count too.
    QString lockBase() const { return folder + QStringLiteral("/runtime"); }
    bool onLockFolder() const { return firedCall().contains(lockBase() + QStringLiteral("/qen10lic-firebird-")); }
    QStringList prefixed(const QString& prefix) const
    {
        QStringList out;
        for (const QString& l : lines)
            if (l.startsWith(prefix))
                out << l.mid(prefix.size());
        return out;
    }
    QStringList log() const { return prefixed(QStringLiteral("LOG: ")); }
    QString outcome() const { return lines.isEmpty() ? QString() : lines.last(); }
    QString source() const { return folder + QStringLiteral("/nguồn"); }
    QString result() const { return folder + QStringLiteral("/kết quả"); }
    QString inResult(const QString& name) const { return result() + u'/' + name; }
};

// The units a database file holds, through isql-fb; empty when it cannot be read.
QString digestOrEmpty(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return {};
    QString isql = qEnvironmentVariable("ISQL");
    if (isql.isEmpty())
        isql = QStringLiteral("isql-fb");
    QProcess p;
    p.start(isql, {QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("SYSDBA"), QStringLiteral("-ch"),
                   QStringLiteral("UTF8"), path});
    if (!p.waitForStarted(10000))
        return {};
    p.write("set heading off;\nselect TT, TEN_CQ1, octet_length(DULIEU), hash(DULIEU) from DMDV order by TT;\n");
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0 || !p.readAllStandardError().trimmed().isEmpty())
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// The units a backup holds, restored by gbak into a file of its own.
QString backupDigest(const QString& backup, const QString& scratch)
{
    if (!QFileInfo(backup).isFile())
        return {};
    QString gbak = qEnvironmentVariable("GBAK");
    if (gbak.isEmpty())
        gbak = QStringLiteral("gbak");
    QFile::remove(scratch);
    QProcess p;
    p.start(gbak, {QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), backup, scratch});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return digestOrEmpty(scratch);
}

bool packageReadsBack(const QString& package, QString* why)
{
    int rc = -1;
    const QString test = runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), package}, &rc);
    if (rc != 0) {
        *why = QStringLiteral("unzip -t: ") + test;
        return false;
    }
    const QString listing = runTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), package}).trimmed();
    if (listing != QStringLiteral("ZAVEZO10.E")) {
        *why = QStringLiteral("entries: ") + listing;
        return false;
    }
    return true;
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

class FaultLoop : public ::testing::TestWithParam<std::tuple<const char*, Kind>> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        command = std::get<0>(GetParam());
        kind = std::get<1>(GetParam());
        cause = systemText(kind.error);
        master = tmp.filePath(QStringLiteral("ZAVEZO10.E"));
        ASSERT_NO_FATAL_FAILURE(makeSampleDb(master, kUnits, 3000));
        masterDigest = unitsDigest(master);
        masterHash = fileHash(master);
        // What "4. Tạo file" starts from: a working copy that "3.1" left with one unit.
        pruned = tmp.filePath(QStringLiteral("pruned.E"));
        ASSERT_TRUE(QFile::copy(master, pruned));
        runIsql(pruned, QStringLiteral("delete from DMDV where TT <> %1;\ncommit;\n").arg(kKeptUnit));
        keptDigest = unitsDigest(pruned);
        ASSERT_TRUE(keptDigest.startsWith(QString::number(kKeptUnit) + u' ')) << keptDigest.toStdString();
    }

    // The run's folders as the command finds them.
    void prepare(const FaultRun& r)
    {
        ASSERT_TRUE(QDir().mkpath(r.lockBase()));
        ASSERT_TRUE(QFile::setPermissions(r.lockBase(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                            | QFileDevice::ExeOwner));
        ASSERT_TRUE(QDir().mkpath(r.source()));
        ASSERT_TRUE(QFile::copy(master, r.source() + QStringLiteral("/ZAVEZO10.E")));
        const QString command_ = command;
        if (command_ == QStringLiteral("prune")) {
            ASSERT_TRUE(QDir().mkpath(r.result()));
            ASSERT_TRUE(QFile::copy(master, r.inResult(QStringLiteral("ZAVEZO10.E"))));
        } else if (command_ == QStringLiteral("package")) {
            ASSERT_TRUE(QDir().mkpath(r.result()));
            ASSERT_TRUE(QFile::copy(pruned, r.inResult(QStringLiteral("ZAVEZO10.E"))));
        } else if (command_ == QStringLiteral("batch")) {
            // The unit's folder is there already: what a failure leaves in it counts.
            ASSERT_TRUE(QDir().mkpath(r.inResult(QString::number(kKeptUnit))));
        }
        // "open" finds no result folder at all.
    }

    QString reportOf(const FaultRun& r) const { return r.folder + QStringLiteral(".report"); }

    std::unique_ptr<QProcess> start(const FaultRun& r)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FAULT_SHIM));
        env.insert(QStringLiteral("QEN_FAULT_ROOT"), r.folder);
        env.insert(QStringLiteral("QEN_FAULT_REPORT"), reportOf(r));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), r.lockBase());
        env.remove(QStringLiteral("FIREBIRD_LOCK"));
        env.remove(QStringLiteral("QEN10LIC_LOCK_PARENT"));
        if (r.n > 0) {
            env.insert(QStringLiteral("QEN_FAULT_KIND"), QString::fromLatin1(kind.name));
            env.insert(QStringLiteral("QEN_FAULT_AT"), QString::number(r.n));
            env.insert(QStringLiteral("QEN_FAULT_ERRNO"), QString::number(kind.error));
        }
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(FAULT_DRIVER),
                 {QString::fromLatin1(command), r.source(), r.result(), QString::number(kKeptUnit)});
        p->write(kTestPassword.toUtf8() + '\n');
        p->closeWriteChannel();
        return p;
    }

    void collect(QProcess& p, FaultRun& r)
    {
        const bool finished = p.waitForFinished(kRunTimeoutMs);
        r.exited = finished && p.exitStatus() == QProcess::NormalExit;
        r.crashed = finished && p.exitStatus() == QProcess::CrashExit;
        if (!finished) {
            p.kill();
            p.waitForFinished(10000);
        }
        r.exitCode = p.exitCode();
        r.lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        r.stderrText = QString::fromUtf8(p.readAllStandardError());
        QFile rep(reportOf(r));
        if (rep.open(QIODevice::ReadOnly))
            r.report = QString::fromUtf8(rep.readAll());
    }

    // Runs n = first, first + step, ... side by side; each gets a fresh folder.
    std::vector<FaultRun> runBatch(const std::vector<int>& ns)
    {
        std::vector<FaultRun> runs(ns.size());
        std::vector<std::unique_ptr<QProcess>> children;
        for (size_t i = 0; i < ns.size(); ++i) {
            runs[i].n = ns[i];
            runs[i].folder = tmp.filePath(QStringLiteral("n%1").arg(ns[i]));
            prepare(runs[i]);
            children.push_back(start(runs[i]));
        }
        for (size_t i = 0; i < ns.size(); ++i)
            collect(*children[i], runs[i]);
        return runs;
    }

    // What broke a promise in this run; empty when all hold.
    QStringList check(const FaultRun& r)
    {
        QStringList broken;
        const auto expect = [&](bool ok, const QString& what) {
            if (!ok)
                broken << what;
        };
        const QString c = QString::fromLatin1(command);
        if (r.crashed && r.inEngine() && (c == QStringLiteral("package") || c == QStringLiteral("batch"))) {
            checkEngineCrash(r, expect);
            return broken;
        }
        if (r.crashed && r.inEngine() && r.onLockFolder()) {
            checkLockFolderCrash(r, expect);
            return broken;
        }
        if (!r.exited || r.exitCode != 0) {
            broken << QStringLiteral("the command did not come to its end (exit %1%2): %3")
                          .arg(r.exitCode)
                          .arg(r.exited ? QString() : QStringLiteral(", hung or crashed"), r.stderrText.right(600));
            return broken;
        }
        expect(fileHash(r.source() + QStringLiteral("/ZAVEZO10.E")) == masterHash, QStringLiteral("master changed"));
        succeeded_ = false;
        if (c == QStringLiteral("open"))
            checkOpen(r, expect);
        else if (c == QStringLiteral("prune"))
            checkPrune(r, expect);
        else if (c == QStringLiteral("package"))
            checkPackage(r, expect);
        else
            checkBatch(r, expect);
        return broken;
    }

    // A failure names what the system said; one inside Firebird's own call
    // may carry only Firebird's words, and is counted apart.
    template <class Expect>
    void expectCause(const FaultRun& r, const QString& said, const Expect& expect)
    {
        if (said.contains(cause))
            return;
        if (r.inEngine()) {
            ++engineWords_;
            return;
        }
        expect(false, QStringLiteral("the cause is not named: ") + said);
    }

    template <class Expect>
    void checkOpen(const FaultRun& r, const Expect& expect)
    {
        const QString working = r.inResult(QStringLiteral("ZAVEZO10.E"));
        const QStringList leftovers = entriesOf(r.result()).filter(QStringLiteral(".copying-"));
        expect(leftovers.isEmpty(), QStringLiteral("a half copy left: ") + leftovers.join(u' '));
        // A working copy, whenever there is one, is the whole master.
        if (QFileInfo::exists(working))
            expect(digestOrEmpty(working) == masterDigest, QStringLiteral("the working copy is not the master's"));
        if (r.outcome().startsWith(QStringLiteral("OK rows="))) {
            expect(r.outcome() == QStringLiteral("OK rows=%1").arg(kUnits), QStringLiteral("the list: ") + r.outcome());
            expect(QFileInfo::exists(working), QStringLiteral("listed without a working copy"));
            succeeded_ = true;
            return;
        }
        QStringList said = r.prefixed(QStringLiteral("MESSAGE: ")) + r.prefixed(QStringLiteral("ERROR: "));
        expect(said.size() == 1, QStringLiteral("not one message: ") + said.join(QStringLiteral(" | ")));
        expectCause(r, said.join(u' '), expect);
    }

    template <class Expect>
    void checkPrune(const FaultRun& r, const Expect& expect)
    {
        const QString digest = digestOrEmpty(r.inResult(QStringLiteral("ZAVEZO10.E")));
        expect(!digest.isEmpty(), QStringLiteral("the working copy cannot be read"));
        if (r.outcome() == QStringLiteral("OK")) {
            expect(digest == keptDigest, QStringLiteral("done, but the working copy holds: ") + digest);
            succeeded_ = true;
            return;
        }
        // What was deleted stays deleted; the kept unit and the others are all there.
        expect(digest.contains(keptDigest), QStringLiteral("the kept unit is gone: ") + digest);
        const QString error = r.prefixed(QStringLiteral("ERROR: ")).join(u' ');
        expectCause(r, error, expect);
    }

    // The package's promises in one folder: made whole, or not made with the data kept.
    template <class Expect>
    void checkDelivery(const FaultRun& r, const QString& folder, bool done, const QString& why, const Expect& expect)
    {
        const QString package = folder + QStringLiteral("/QEN10LIC.ZIP");
        const QString working = folder + QStringLiteral("/ZAVEZO10.E");
        const QString backup = folder + QStringLiteral("/ZAVEZO.BK");
        const QStringList entries = entriesOf(folder);
        succeeded_ = done;
        if (done) {
            expect(entries == QStringList({"QEN10LIC.ZIP", "ZAVEZO10.E"}),
                   QStringLiteral("done, and the folder holds: ") + entries.join(u' '));
            QString bad;
            if (!packageReadsBack(package, &bad)) {
                expect(false, QStringLiteral("done, and the package: ") + bad);
                return;
            }
            const QString unpacked = folder + QStringLiteral(".unpacked");
            runTool(QStringLiteral("unzip"), {QStringLiteral("-qo"), package, QStringLiteral("-d"), unpacked});
            expect(digestOrEmpty(unpacked + QStringLiteral("/ZAVEZO10.E")) == keptDigest,
                   QStringLiteral("done, and the package does not hold exactly the kept unit"));
            expect(digestOrEmpty(working) == keptDigest, QStringLiteral("done, and the working copy lost its unit"));
            return;
        }
        expect(!QFileInfo::exists(package), QStringLiteral("not made, yet QEN10LIC.ZIP is there"));
        expect(!QFileInfo::exists(package + QStringLiteral(".part")), QStringLiteral("a half package left"));
        expectCause(r, why, expect);
        const bool inWorking = digestOrEmpty(working) == keptDigest;
        expect(inWorking || backupDigest(backup, folder + QStringLiteral(".restored")) == keptDigest,
               QStringLiteral("the unit is neither in the working copy nor in the backup: ") + entries.join(u' '));
    }

    // Firebird's engine itself can die of a failed page write (seen while a
    // restore wrote its copy, now and then). Nothing of ours can answer for it
    // in that process; a batch takes a worker that died for its unit's failure.
    // The data must be safe all the same, and nothing may pass for a result.
    template <class Expect>
    void checkEngineCrash(const FaultRun& r, const Expect& expect)
    {
        ++engineCrashes_;
        std::printf("n=%d: the engine died of %s\n", r.n, qPrintable(r.firedCall()));
        succeeded_ = false;
        expect(fileHash(r.source() + QStringLiteral("/ZAVEZO10.E")) == masterHash, QStringLiteral("master changed"));
        if (QString::fromLatin1(command) == QStringLiteral("batch")) {
            const QString unit = r.inResult(QString::number(kKeptUnit));
            expect(!QFileInfo::exists(unit + QStringLiteral("/ZAVEZO10.E"))
                       && !QFileInfo::exists(unit + QStringLiteral("/QEN10LIC.ZIP")),
                   QStringLiteral("the engine died, and the unit's folder holds: ") + entriesOf(unit).join(u' '));
            return;
        }
        const QString folder = r.result();
        expect(!QFileInfo::exists(folder + QStringLiteral("/QEN10LIC.ZIP")),
               QStringLiteral("the engine died, yet QEN10LIC.ZIP is there"));
        const bool inWorking = digestOrEmpty(folder + QStringLiteral("/ZAVEZO10.E")) == keptDigest;
        expect(inWorking
                   || backupDigest(folder + QStringLiteral("/ZAVEZO.BK"), folder + QStringLiteral(".restored"))
                          == keptDigest,
               QStringLiteral("the engine died, and the unit is neither in the working copy nor in the backup"));
    }

    // "2. Open" and "3.1" run the engine in the window's own process: a lock
    // file it cannot make or grow there makes Firebird abort (or die of
    // SIGBUS on the mapped file), which no code of ours can answer for. The
    // data must be safe all the same.
    template <class Expect>
    void checkLockFolderCrash(const FaultRun& r, const Expect& expect)
    {
        ++engineCrashes_;
        std::printf("n=%d: the engine died of %s\n", r.n, qPrintable(r.firedCall()));
        succeeded_ = false;
        expect(fileHash(r.source() + QStringLiteral("/ZAVEZO10.E")) == masterHash, QStringLiteral("master changed"));
        const QString working = r.inResult(QStringLiteral("ZAVEZO10.E"));
        if (QString::fromLatin1(command) == QStringLiteral("open")) {
            expect(entriesOf(r.result()).filter(QStringLiteral(".copying-")).isEmpty() || !QFileInfo::exists(working),
                   QStringLiteral("a half copy under the working copy's name"));
            if (QFileInfo::exists(working))
                expect(digestOrEmpty(working) == masterDigest, QStringLiteral("the working copy is not the master's"));
            return;
        }
        expect(digestOrEmpty(working).contains(keptDigest), QStringLiteral("the engine died, and the kept unit is gone"));
    }

    template <class Expect>
    void checkPackage(const FaultRun& r, const Expect& expect)
    {
        const QStringList log = r.log();
        const bool done = r.outcome() == QStringLiteral("OK") && !log.isEmpty()
                       && log.last() == QStringLiteral("Đã thực hiện xong!");
        if (!done) {
            expect(!log.isEmpty() && log.last().startsWith(QStringLiteral("Không tạo được file QEN10LIC.ZIP")),
                   QStringLiteral("not made, and the log does not end saying so: ") + log.join(QStringLiteral(" | ")));
            expect(!log.contains(QStringLiteral("Đã thực hiện xong!")), QStringLiteral("done said, yet not made"));
        }
        const QString why = log.filter(QRegularExpression(QStringLiteral("^(Lỗi|Không tạo được)"))).join(u' ')
                          + r.prefixed(QStringLiteral("ERROR: ")).join(u' ');
        checkDelivery(r, r.result(), done, why, expect);
    }

    template <class Expect>
    void checkBatch(const FaultRun& r, const Expect& expect)
    {
        const bool done = r.outcome() == QStringLiteral("OK made=1");
        const QString unitLine = done ? r.outcome() : r.prefixed(QStringLiteral("ERROR: ")).join(u' ');
        expect(done || !unitLine.isEmpty(), QStringLiteral("the unit neither made nor failed: ") + r.outcome());
        // The staging folder is the batch's to remove, whole, at its end.
        expect(!QFileInfo::exists(r.inResult(QStringLiteral(".qen10lic-tam/%1/QEN10LIC.ZIP").arg(kKeptUnit))),
               QStringLiteral("a package left in the unit's staging folder"));
        expect(!QFileInfo::exists(r.inResult(QStringLiteral("ZAVEZO10.E"))),
               QStringLiteral("the result folder got a working copy"));
        const QString unit = r.inResult(QString::number(kKeptUnit));
        if (done) {
            checkDelivery(r, unit, true, unitLine, expect);
            return;
        }
        const QStringList left = entriesOf(unit);
        expect(left.isEmpty(), QStringLiteral("a failed unit left: ") + left.join(u' '));
        expectCause(r, unitLine, expect);
    }

    QTemporaryDir tmp;
    const char* command = nullptr;
    Kind kind{};
    QString cause, master, pruned, masterDigest, keptDigest;
    QByteArray masterHash;
    bool succeeded_ = false; // what the last check found the command did
    int engineWords_ = 0;    // failures in Firebird's calls told in its words only
    int engineCrashes_ = 0;  // runs in which Firebird's engine died of the failed call
};

TEST_P(FaultLoop, EveryFailingCallKeepsThePromises)
{
    // The clean run: it must succeed, and it says how many calls there are.
    std::vector<FaultRun> clean = runBatch({0});
    ASSERT_FALSE(HasFailure());
    const QStringList cleanBroken = check(clean[0]);
    ASSERT_TRUE(cleanBroken.isEmpty()) << cleanBroken.join('\n').toStdString() << "\n"
                                       << clean[0].lines.join('\n').toStdString();
    const long count = clean[0].calls(QString::fromLatin1(kind.name));
    ASSERT_GE(count, 0) << "the preloaded library did not report: " << clean[0].report.toStdString();
    QDir(clean[0].folder).removeRecursively();

    const bool every = qEnvironmentVariable("QEN_FAULTS_ALL") == QStringLiteral("1");
    const int stride = every || count <= kStrideAbove ? 1 : int((count + kStrideAbove - 1) / kStrideAbove);
    const int jobs = envInt("QEN_FAULT_JOBS", 2);
    // The engine's threads make a few calls more or fewer from run to run.
    const int limit = int(count) * 2 + 20;
    const long drift = std::max<long>(4, count / 100);

    int points = 0;
    int failures = 0;
    QStringList findings;
    bool ended = false;
    for (int first = 1; !ended && first <= limit; first += stride * jobs) {
        std::vector<int> ns;
        for (int j = 0; j < jobs && first + j * stride <= limit; ++j)
            ns.push_back(first + j * stride);
        for (FaultRun& r : runBatch(ns)) {
            if (!r.fired()) {
                // Past the last call: the run was a clean one and must have succeeded.
                ended = true;
                if (r.n + drift <= count)
                    ADD_FAILURE() << "call " << r.n << " of " << count << " never came";
            }
            const QStringList broken = check(r);
            if (r.fired()) {
                ++points;
                failures += succeeded_ ? 0 : 1;
            }
            if (!broken.isEmpty() && findings.size() < 12)
                findings << QStringLiteral("n=%1 %2:\n    %3\n    output: %4")
                                .arg(r.n)
                                .arg(r.firedCall(), broken.join(QStringLiteral("\n    ")),
                                     r.lines.join(QStringLiteral(" ⏎ ")).right(1500));
            else if (!broken.isEmpty())
                findings << QStringLiteral("n=%1 %2: %3").arg(r.n).arg(r.firedCall(), broken.first());
            QDir(r.folder).removeRecursively();
        }
    }
    EXPECT_TRUE(ended) << "the faults kept firing past " << limit << " calls";
    EXPECT_TRUE(findings.isEmpty()) << findings.size() << " runs broke a promise:\n"
                                    << findings.join('\n').toStdString();
    std::printf("%s/%s: %ld calls; %d failed one by one (every %d.): %d reported a failure (%d in Firebird's "
                "words only, %d with Firebird's engine dying of it), %d succeeded\n",
                command, kind.name, count, points, stride, failures, engineWords_, engineCrashes_, points - failures);
}

INSTANTIATE_TEST_SUITE_P(Commands, FaultLoop,
                         ::testing::Combine(::testing::ValuesIn(kCommands), ::testing::ValuesIn(kKinds)),
                         [](const auto& p) {
                             return std::string(std::get<0>(p.param)) + "_" + std::get<1>(p.param).name;
                         });

} // namespace
