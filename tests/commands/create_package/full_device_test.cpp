// "4. Tạo file" with its engine in a worker process, on a device that fills
// up at every point of the command: a sweep of device sizes from where the
// backup does not fit to where all of it does. Firebird's own fault when the
// restore meets the full device (it aborts the process it runs in) must end
// as one clear error here, with this process alive, no QEN10LIC.ZIP, and the
// unit in the working copy or the backup.
#include "commands/batch_package/compaction_job.h"
#include "commands/batch_package/worker_compaction.h"
#include "common/job_text.h"
#include "commands/create_package/create_package_command.h"
#include "archive/zipper.h"
#include "bridge/ibescript_component.h"
#include "common/errors.h"
#include "common/work_monitor.h"
#include "common/log_sink.h"
#include "common/result_folder.h"
#include "common/source_folder.h"
#include "scripts/package_scripts.h"
#include "session.h"
#include "recording_log.h"
#include "tmpfs_mount.h"
#include "spawned_program.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

#include <sys/mount.h>
#include <functional>


namespace {

using namespace qen::test;

using RecordingLog = qen::test::RecordingLog;

// This process's children (the engine's worker), from every thread's list.
std::vector<pid_t> children()
{
    std::vector<pid_t> pids;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile list(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (!list.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& pid : list.readAll().split(' '))
            if (pid.trimmed().toInt() > 0)
                pids.push_back(pid.trimmed().toInt());
    }
    return pids;
}

struct CommandRun {
    bool made = false;
    bool threw = false;
    QString error;
    QStringList log;
};

// The command as the window runs it, on the working copy in `folder`;
// `onLine` sees each log line as it comes.
CommandRun runCommand(const QString& folder, const QString& source,
                      std::function<void(const QString&)> onLine = {}, qen::WorkMonitor* monitor = nullptr,
                      int quietLimitSeconds = qen::kWorkerQuietLimitSeconds)
{
    CommandRun run;
    RecordingLog log;
    log.onLine = std::move(onLine);
    Session s;
    s.cnn.setPassword(kTestPassword);
    s.cnn.setDatabase(folder + QStringLiteral("/ZAVEZO10.E"));
    s.cnn.open();
    s.qdmdv.open();
    qen::TIBEScriptComponent bridge{nullptr, QStringLiteral(ENGINE_LIBRARY)};
    qen::PackageScripts scripts{bridge, log, {}};
    qen::Zipper zip;
    qen::WorkerCompaction engine(kTestPassword, kTestPassword, quietLimitSeconds);
    qen::CreatePackageCommand command(
        {qen::ResultFolder(folder), qen::SourceFolder(source), s.cnn, s.qdmdv, scripts, zip, log, kTestPassword, monitor,
         &engine});
    try {
        run.made = command.run().isMade();
    } catch (const qen::Error& e) {
        run.threw = true;
        run.error = e.text();
    }
    run.log = log.lines;
    return run;
}

TEST(FullDevice, EverySizeEndsWithASoundPackageOrOneClearError)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString source = tmp.filePath(QStringLiteral("nguồn"));
    ASSERT_TRUE(QDir().mkpath(source));
    const QString master = source + QStringLiteral("/ZAVEZO10.E");
    ASSERT_NO_FATAL_FAILURE(makeSampleDb(master, 60));
    const QString kept = unitsDigest(master);
    ASSERT_FALSE(kept.isEmpty());

    // What the files take: the backup by gbak, the rest from a run with room to spare.
    const QString roomy = tmp.filePath(QStringLiteral("roomy"));
    ASSERT_TRUE(QDir().mkpath(roomy));
    ASSERT_TRUE(QFile::copy(master, roomy + QStringLiteral("/ZAVEZO10.E")));
    const Spawned gbak = spawnProgram(QStringLiteral("gbak"), {QStringLiteral("-b"), QStringLiteral("-g"),
        QStringLiteral("-user"), QStringLiteral("SYSDBA"), master, tmp.filePath(QStringLiteral("gbak.bk"))});
    ASSERT_EQ(gbak.exitCode, 0) << gbak.output.toStdString();
    const qint64 working = QFileInfo(master).size() >> 10;
    const qint64 backup = QFileInfo(tmp.filePath(QStringLiteral("gbak.bk"))).size() >> 10;
    const CommandRun clean = runCommand(roomy, source);
    ASSERT_TRUE(clean.made) << clean.log.join('\n').toStdString();
    const qint64 compacted = QFileInfo(roomy + QStringLiteral("/ZAVEZO10.E")).size() >> 10;
    const qint64 package = QFileInfo(roomy + QStringLiteral("/QEN10LIC.ZIP")).size() >> 10;

    // Across every step, coarsely; then finely where the restore runs out of
    // room near its end (Firebird aborted there, in its restore's detach).
    std::vector<qint64> sizes;
    const qint64 from = working + backup / 2;
    const qint64 to = working + backup + compacted + package + 256;
    for (int i = 0; i <= 10; ++i)
        sizes.push_back(from + (to - from) * i / 10);
    const qint64 restoring = working + backup + compacted - 64;
    for (int i = -13; i < 13; ++i)
        sizes.push_back(restoring + 8 * i);

    int made = 0, restoreFailed = 0, workerDied = 0;
    for (const qint64 kb : sizes) {
        SCOPED_TRACE(QStringLiteral("tmpfs of %1 KB").arg(kb).toStdString());
        const QString mount = tmp.filePath(QStringLiteral("device-%1").arg(kb));
        qen::test::TmpfsMount device(mount, kb);
        if (!device.mounted())
            GTEST_SKIP() << "no tmpfs can be mounted here (not root): the full device is not tried";
        if (!QFile::copy(master, mount + QStringLiteral("/ZAVEZO10.E")))
            continue; // not even the working copy fits
        const CommandRun run = runCommand(mount, source);
        const QString zip = mount + QStringLiteral("/QEN10LIC.ZIP");
        if (run.made) {
            ++made;
            EXPECT_EQ(run.log.last(), QStringLiteral("Đã thực hiện xong!"));
            const Spawned test = spawnProgram(QStringLiteral("unzip"), {QStringLiteral("-tq"), zip});
            EXPECT_EQ(test.exitCode, 0) << test.output.toStdString();
            EXPECT_EQ(unitsDigest(mount + QStringLiteral("/ZAVEZO10.E")), kept);
            continue;
        }
        const QStringList notMade = run.log.filter(QStringLiteral("Không tạo được file QEN10LIC.ZIP"));
        EXPECT_EQ(notMade.size(), 1) << run.log.join('\n').toStdString();
        EXPECT_TRUE(!run.log.isEmpty() && run.log.last().startsWith(QStringLiteral("Không tạo được file QEN10LIC.ZIP")))
            << run.log.join('\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(zip));
        EXPECT_FALSE(QFileInfo::exists(zip + QStringLiteral(".part")));
        if (run.log.last().contains(QStringLiteral("phục hồi không thành công"))) {
            ++restoreFailed;
            // Whatever the engine was doing when it met the full device.
            const QString full = QStringLiteral("thiết bị chứa %1 đã đầy: %2")
                                     .arg(mount, QString::fromStdString(std::generic_category().message(ENOSPC)));
            EXPECT_TRUE(run.log.last().contains(QStringLiteral("phục hồi không thành công vì ") + full))
                << run.log.join('\n').toStdString();
            EXPECT_EQ(run.log.filter(QStringLiteral("Lỗi: ")).filter(full).size(), 1) << run.log.join('\n').toStdString();
        }
        workerDied += run.log.filter(QStringLiteral("tiến trình con")).isEmpty() ? 0 : 1;
        // The data: in the working copy, or else in the backup.
        const QString digest = unitsDigest(mount + QStringLiteral("/ZAVEZO10.E"));
        if (digest != kept) {
            EXPECT_TRUE(QFileInfo::exists(mount + QStringLiteral("/ZAVEZO.BK"))) << digest.toStdString();
        }
    }
    EXPECT_GT(made, 0);
    EXPECT_GT(restoreFailed, 0) << "no size made the restore run out of room";
    std::printf("%zu device sizes, %lld..%lld KB: %d made, %d restores out of room, %d with the engine's worker "
                "dying\n",
                sizes.size(), static_cast<long long>(from), static_cast<long long>(to), made, restoreFailed,
                workerDied);
}

// The stick pulled out while the engine backs up onto it (its file system
// detached, as the kernel does when the device goes): the engine ends its
// backup on a device no longer there, and the log says the backup is not
// there, in the system's words, instead of ending without a "Lỗi:" line.
TEST(FullDevice, AStickPulledOutDuringTheBackupIsSaidSo)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString source = tmp.filePath(QStringLiteral("nguồn"));
    ASSERT_TRUE(QDir().mkpath(source));
    const QString master = source + QStringLiteral("/ZAVEZO10.E");
    ASSERT_NO_FATAL_FAILURE(makeSampleDb(master, 4000, 20000)); // a backup of about a second
    const QString stick = tmp.filePath(QStringLiteral("usb"));
    qen::test::TmpfsMount device(stick, 256 * 1024);
    if (!device.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (not root): no stick is pulled out";
    ASSERT_TRUE(QFile::copy(master, stick + QStringLiteral("/ZAVEZO10.E")));
    bool pulled = false;
    const CommandRun run = runCommand(stick, source, [&](const QString& line) {
        // Once the backup file is made (gbak names it before it creates it)
        // and while the units are written into it.
        if (!pulled && line.startsWith(QStringLiteral("gbak:starting transaction"))) {
            pulled = true;
            ASSERT_EQ(::umount2(QFile::encodeName(stick).constData(), MNT_DETACH), 0) << std::strerror(errno);
        }
    });
    ASSERT_TRUE(pulled) << run.log.join('\n').toStdString();
    EXPECT_FALSE(run.made);
    const QString gone = QStringLiteral("Lỗi: File %1/ZAVEZO.BK không có sau khi bộ máy dữ liệu làm xong: %2 (thiết bị "
                                        "có bị rút ra không?)")
                             .arg(stick, QString::fromStdString(std::generic_category().message(ENOENT)));
    EXPECT_TRUE(run.log.contains(gone)) << run.log.join('\n').toStdString();
    EXPECT_TRUE(run.log.last().startsWith(QStringLiteral("Không tạo được file QEN10LIC.ZIP: sao lưu không thành công")))
        << run.log.join('\n').toStdString();
}

// The engine dying in the worker at a chosen point of each step, the way
// Firebird aborts or dies of SIGBUS on its mapped files: one clear error, this
// process alive, the data where the log says.
TEST(EngineWorker, DyingInAStepEndsWithOneClearErrorAndTheDataKept)
{
    struct Case {
        const char* line; // killed when the log gets this line
        int signal;
        const char* step; // what the last line then says
        bool backupKept;
    } cases[] = {
        {"writing data for table DMDV", SIGABRT, "sao lưu không thành công", false},
        {"restoring data for table DMDV", SIGABRT, "phục hồi không thành công", true},
        {"restoring data for table DMDV", SIGBUS, "phục hồi không thành công", true},
    };
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString source = tmp.filePath(QStringLiteral("nguồn"));
    ASSERT_TRUE(QDir().mkpath(source));
    const QString master = source + QStringLiteral("/ZAVEZO10.E");
    ASSERT_NO_FATAL_FAILURE(makeSampleDb(master, 20));
    const QString kept = unitsDigest(master);
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const QString folder = tmp.filePath(QStringLiteral("kết quả %1").arg(++i));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(master, folder + QStringLiteral("/ZAVEZO10.E")));
        int killed = 0;
        const CommandRun run = runCommand(folder, source, [&](const QString& line) {
            if (killed || !line.contains(QString::fromLatin1(c.line)))
                return;
            for (pid_t pid : children())
                killed += ::kill(pid, c.signal) == 0 ? 1 : 0;
        });
        ASSERT_EQ(killed, 1);
        EXPECT_FALSE(run.made);
        EXPECT_FALSE(run.threw) << run.error.toStdString();
        ASSERT_FALSE(run.log.isEmpty());
        EXPECT_TRUE(run.log.last().startsWith(QStringLiteral("Không tạo được file QEN10LIC.ZIP: ") + c.step))
            << run.log.join('\n').toStdString();
        EXPECT_EQ(run.log.filter(QStringLiteral("Không tạo được file")).size(), 1);
        // A sanitizer's own handler turns the signal into its exit code.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        const QString death = QStringLiteral("Lỗi: tiến trình con");
#else
        const QString death = QStringLiteral("Lỗi: tiến trình con bị dừng bởi tín hiệu %1").arg(c.signal);
#endif
        EXPECT_EQ(run.log.filter(death).size(), 1) << run.log.join('\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/QEN10LIC.ZIP")));
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/ZAVEZO10.E.new")));
        EXPECT_EQ(QFileInfo::exists(folder + QStringLiteral("/ZAVEZO.BK")), c.backupKept);
        EXPECT_EQ(unitsDigest(folder + QStringLiteral("/ZAVEZO10.E")), kept);
    }
}

// A worker that hangs (stopped by SIGSTOP in the middle of the backup) holds
// nothing for good: Esc ends it, and so does its silence past the limit;
// either way in one line, with the working copy whole and no package.
TEST(EngineWorker, AHungWorkerIsEndedByEscOrByItsSilence)
{
    struct Case {
        const char* name;
        bool esc;          // pressed a second after the worker hangs
        int quietLimit;    // seconds
        const char* line;  // the one line that says why
    } cases[] = {
        {"Esc", true, qen::kWorkerQuietLimitSeconds, "Không tạo được file QEN10LIC.ZIP: đã dừng theo yêu cầu"},
        {"silent past the limit", false, 3, "Lỗi: tiến trình con không báo gì trong 3 giây, đã dừng nó"},
    };
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString source = tmp.filePath(QStringLiteral("nguồn"));
    ASSERT_TRUE(QDir().mkpath(source));
    const QString master = source + QStringLiteral("/ZAVEZO10.E");
    ASSERT_NO_FATAL_FAILURE(makeSampleDb(master, 20));
    const QString kept = unitsDigest(master);
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = tmp.filePath(QStringLiteral("kết quả %1").arg(++i));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(master, folder + QStringLiteral("/ZAVEZO10.E")));
        std::atomic<bool> stop{false};
        qen::StopFlagMonitor monitor(stop);
        pid_t hung = 0;
        QElapsedTimer sinceHung;
        std::thread esc;
        const CommandRun run = runCommand(
            folder, source,
            [&](const QString& line) {
                if (hung || !line.contains(QStringLiteral("writing data for table DMDV")))
                    return;
                for (pid_t pid : children())
                    if (::kill(pid, SIGSTOP) == 0)
                        hung = pid;
                sinceHung.start();
                if (c.esc)
                    esc = std::thread([&stop] {
                        std::this_thread::sleep_for(std::chrono::seconds(1));
                        stop = true;
                    });
            },
            &monitor, c.quietLimit);
        if (esc.joinable())
            esc.join();
        ASSERT_GT(hung, 0);
        std::printf("%s: the hung worker's command over %.1f s after it hung\n", c.name,
                    static_cast<double>(sinceHung.elapsed()) / 1000);
        EXPECT_LT(sinceHung.elapsed(), 15000);
        EXPECT_EQ(::kill(hung, 0), -1) << "the worker is ended and reaped";
        EXPECT_FALSE(run.made);
        EXPECT_FALSE(run.threw) << run.error.toStdString();
        EXPECT_EQ(run.log.filter(QString::fromUtf8(c.line)).size(), 1) << run.log.join('\n').toStdString();
        EXPECT_EQ(run.log.filter(QStringLiteral("Không tạo được file")).size(), 1) << run.log.join('\n').toStdString();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"ZAVEZO10.E"})
            << "no package, no backup, no restore left";
        EXPECT_EQ(unitsDigest(folder + QStringLiteral("/ZAVEZO10.E")), kept);
    }
}

// The worker trusts no job: the engine may write the backup and the restore
// target beside the working copy, and nothing else.
TEST(CompactionJob, OnlyTheWorkingCopyItsBackupAndItsRestoreSideBySide)
{
    const qen::CompactionJob good{QStringLiteral("/a/b c/ZAVEZO10.E"), QStringLiteral("/a/b c/ZAVEZO.BK"),
                                  QStringLiteral("/a/b c/ZAVEZO10.E.new"), QStringLiteral("/a/nguồn"),
                                  QStringLiteral("/a/b c"), QStringLiteral("pw;1"), QStringLiteral("pw 2")};
    const qen::CompactionJob back = qen::decodeCompactionJob(qen::parseJobText(qen::encodeCompactionJob(good)));
    EXPECT_EQ(back.working, good.working);
    EXPECT_EQ(back.backup, good.backup);
    EXPECT_EQ(back.restored, good.restored);
    EXPECT_EQ(back.sourceFolder, good.sourceFolder);
    EXPECT_EQ(back.resultFolder, good.resultFolder);
    EXPECT_EQ(back.connectionPassword, good.connectionPassword);
    EXPECT_EQ(back.scriptPassword, good.scriptPassword);
    // Or restored in a folder made for it where the result folder refuses fchmod.
    const qen::CompactionJob aside{good.working, good.backup, QStringLiteral("/tmp/qen10lic-phuc-hoi-Ab3xZ9/ZAVEZO10.E.new"),
                                   good.sourceFolder, good.resultFolder, {}, {}};
    EXPECT_EQ(qen::decodeCompactionJob(qen::parseJobText(qen::encodeCompactionJob(aside))).restored, aside.restored);

    struct Case {
        const char* what;
        qen::CompactionJob job;
    } cases[] = {
        {"the backup elsewhere", {good.working, QStringLiteral("/etc/ZAVEZO.BK"), good.restored, {}, {}, {}, {}}},
        {"the restore onto another file", {good.working, good.backup, QStringLiteral("/a/b c/other"), {}, {}, {}, {}}},
        {"the restore onto the working copy", {good.working, good.backup, good.working, {}, {}, {}, {}}},
        {"another database", {QStringLiteral("/a/b c/X.E"), good.backup, good.restored, {}, {}, {}, {}}},
        {"a folder by another spelling", {good.working, QStringLiteral("/a/b c/../b c/ZAVEZO.BK"), good.restored, {}, {}, {}, {}}},
        {"aside under another name", {good.working, good.backup, QStringLiteral("/tmp/qen10lic-phuc-hoi-Ab3xZ9/X.new"), {}, {}, {}, {}}},
        {"aside in a folder not made for it", {good.working, good.backup, QStringLiteral("/etc/ZAVEZO10.E.new"), {}, {}, {}, {}}},
        {"aside in a look-alike folder", {good.working, good.backup, QStringLiteral("/tmp/qen10lic-phuc-hoi-/ZAVEZO10.E.new"), {}, {}, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(qen::decodeCompactionJob(qen::parseJobText(qen::encodeCompactionJob(c.job))), qen::Error);
    }
    // A field it does not know, or a unit's job.
    QByteArray extra = qen::encodeCompactionJob(good);
    extra.replace("end\n", "tt 5\nend\n");
    EXPECT_THROW(qen::decodeCompactionJob(qen::parseJobText(extra)), qen::Error);
    QByteArray otherKind = qen::encodeCompactionJob(good);
    otherKind.replace(qen::kCompactionJobKind, "qen10lic-unit-job");
    EXPECT_THROW(qen::decodeCompactionJob(qen::parseJobText(otherKind)), qen::Error);
}

} // namespace
