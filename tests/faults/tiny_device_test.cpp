// Firebird's lock folder is not ours to trust: a folder of that name made
// first by someone else (or a link) is never used nor changed, and a device
// too small for the engine's lock files ends "2. Open" with a message naming
// the folder instead of the engine's SIGBUS. A device that cannot take a batch
// unit's folder says why.
#include "common/engine_process.h"
#include "sample_db.h"
#include "spawned_program.h"
#include "tmpfs_mount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>
#include <functional>
#include <system_error>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace qen::test;

// Uses lstat, so a link is described itself and not the folder it points to. The struct starts
// zeroed: for a path that does not exist the mode stays 0, which is no folder.
struct stat statOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// True for a real folder owned by the effective user with exactly the permissions 0700. A link
// fails at S_ISDIR even when its target would pass.
bool privateAndOurs(const QString& path)
{
    const struct stat st = statOf(path);
    // The mask drops the file type before the comparison: a private folder has st_mode 040700, and
    // 040700 & 0777 is 0700. A folder with 0750 or 0755 fails.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700;
}

// One way the wanted name can already be taken. make puts something at path; elsewhere is a spare
// path beside it that only the link case uses.
struct Foreign {
    const char* name;
    std::function<void(const QString& path, const QString& elsewhere)> make;
};

// As another user would leave it; we run the tests as root or not, so the
// foreign owner is a user we are not.
const Foreign kForeign[] = {
    {"open to all (0777)", [](const QString& p, const QString&) {
         // The mode is set by chmod because the one mkdir gives is cut by the umask: with 022 the
         // folder would come out as 0755 and this case would be the same as the next.
         ASSERT_TRUE(QDir().mkdir(p));
         ::chmod(QFile::encodeName(p).constData(), 0777);
     }},
    {"readable by others (0755)", [](const QString& p, const QString&) {
         ASSERT_TRUE(QDir().mkdir(p));
         ::chmod(QFile::encodeName(p).constData(), 0755);
     }},
    {"a link to a folder of ours", [](const QString& p, const QString& elsewhere) {
         // The link's target is ours and 0700, so a check that follows links would accept it. Only
         // looking at the link itself tells this case apart.
         ASSERT_TRUE(QDir().mkdir(elsewhere));
         ::chmod(QFile::encodeName(elsewhere).constData(), 0700);
         ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(p).constData()), 0);
     }},
    {"a file", [](const QString& p, const QString&) {
         QFile f(p);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
     }},
    {"another user's, 0700", [](const QString& p, const QString&) {
         // GTEST_SKIP returns from this lambda alone, so the loop has to ask IsSkipped()
         // afterwards. The skipped state then lasts for the rest of the test, which is why a case
         // that may skip must stay last in the table.
         if (::geteuid() != 0)
             GTEST_SKIP() << "only root can give a folder to another user";
         ASSERT_TRUE(QDir().mkdir(p));
         ::chmod(QFile::encodeName(p).constData(), 0700);
         // The mode is already right here, so the owner is the sole reason to refuse the folder:
         // 65534 against our effective id 0.
         ASSERT_EQ(::chown(QFile::encodeName(p).constData(), 65534, 65534), 0);
     }},
};

TEST(LockFolder, AForeignFolderIsNeitherUsedNorChanged)
{
    for (const Foreign& c : kForeign) {
        SCOPED_TRACE(c.name);
        QTemporaryDir base;
        ASSERT_TRUE(base.isValid());
        // The name is the fixed prefix plus the second argument given to choosePrivateLockFolder
        // below, here "7". If the two differed, the prepared obstacle would not stand in the way.
        const QString named = base.filePath(QStringLiteral("qen10lic-firebird-7"));
        c.make(named, base.filePath(QStringLiteral("elsewhere")));
        if (IsSkipped())
            continue;
        // Taken after make and before the call, so the comparison below shows only what the call
        // itself did.
        const struct stat before = statOf(named);

        const QString chosen = QString::fromStdString(
            qen::choosePrivateLockFolder(base.path().toStdString(), "7", nullptr));
        EXPECT_NE(chosen, named);
        // The replacement lies beside the refused name and begins with it, followed by a dash:
        // ".../qen10lic-firebird-7-" and then more.
        EXPECT_TRUE(chosen.startsWith(named + u'-')) << chosen.toStdString();
        EXPECT_TRUE(privateAndOurs(chosen)) << chosen.toStdString();
        const struct stat after = statOf(named);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        // The inode catches a folder that was removed and made again with the same mode and owner,
        // which the two checks above would miss.
        EXPECT_EQ(after.st_ino, before.st_ino);
        // A parent's folder of that kind is not taken either.
        EXPECT_NE(qen::choosePrivateLockFolder(base.path().toStdString(), "7", QFile::encodeName(named).constData()),
                  named.toStdString());
    }
}

TEST(LockFolder, OursIsMadeOnceAndKept)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString named = base.filePath(QStringLiteral("qen10lic-firebird-7"));
    // The base is empty, so this call has to create the folder. The second call below finds it
    // there and must return the same path, not a new one with a dash.
    const std::string first = qen::choosePrivateLockFolder(base.path().toStdString(), "7", nullptr);
    EXPECT_EQ(first, named.toStdString());
    EXPECT_TRUE(privateAndOurs(named));
    EXPECT_EQ(qen::choosePrivateLockFolder(base.path().toStdString(), "7", nullptr), first);
    // A child keeps its parent's folder.
    const QString parents = base.filePath(QStringLiteral("parent's"));
    // This name does not follow the prefix pattern, so the path can only be returned because it
    // was passed as the third argument. The folder from the first call also still exists and would
    // be usable, which shows that the parent's folder wins.
    ASSERT_TRUE(QDir().mkdir(parents));
    ::chmod(QFile::encodeName(parents).constData(), 0700);
    EXPECT_EQ(qen::choosePrivateLockFolder(base.path().toStdString(), "7", QFile::encodeName(parents).constData()),
              parents.toStdString());
}

// A tmpfs of its own, unmounted at the end.
using TinyDevice = qen::test::TmpfsMount;

TEST(LockFolder, ATinyDeviceEndsOpenWithAMessageNamingTheFolder)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString source = tmp.filePath(QStringLiteral("nguồn"));
    ASSERT_TRUE(QDir().mkpath(source));
    ASSERT_NO_FATAL_FAILURE(makeSampleDb(source + QStringLiteral("/ZAVEZO10.E"), 3));
    // Each size gets its own mount point and its own result folder, so nothing left by one run can
    // change the next.
    for (const int kb : {8, 16, 32, 64}) {
        SCOPED_TRACE(kb);
        const QString runtime = tmp.filePath(QStringLiteral("runtime-%1").arg(kb));
        // Declared inside the loop and after tmp, so it is destroyed at the end of each round, and
        // before tmp removes the tree that holds the mount point.
        TinyDevice device(runtime, kb);
        if (!device.mounted())
            GTEST_SKIP() << "no tmpfs can be mounted here (not root): the tiny lock device is not tried";
        // The folder the message must name, built from the real user id: for user 1000 it ends in
        // "/qen10lic-firebird-1000".
        const QString folder = runtime + QStringLiteral("/qen10lic-firebird-") + QString::number(::getuid());
        // XDG_RUNTIME_DIR puts the lock folder on the tiny device. The two lock variables are
        // overridden as well, so that values set for the test process do not choose another
        // folder.
        const Spawned run = spawnProgram(
            QStringLiteral(FAULT_DRIVER),
            {QStringLiteral("open"), source, tmp.filePath(QStringLiteral("kết quả-%1").arg(kb)), QStringLiteral("1")},
            {kTestPassword.toUtf8() + '\n',
             {{QStringLiteral("XDG_RUNTIME_DIR"), runtime}, {QStringLiteral("FIREBIRD_LOCK"), QString()},
              {QStringLiteral("QEN10LIC_LOCK_PARENT"), QString()}}});
        // A SIGBUS would show here as a signal. The driver has to end normally with code 0 and
        // report the failure as text in its output.
        EXPECT_EQ(run.signal, 0) << run.output.toStdString();
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        const QString out = QString::fromUtf8(run.output);
        EXPECT_TRUE(out.contains(QStringLiteral("ERROR: Thư mục khóa của Firebird ") + folder)) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("KB trống"))) << out.toStdString();
        // The refusal must come before the database is copied, so the result folder holds no file
        // of that name.
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("kết quả-%1/ZAVEZO10.E").arg(kb))));
    }
}

// A device with room for no more folders: the unit's staging folder cannot be
// made, and the unit's error says so in the system's words.
TEST(TinyDevice, AUnitsFolderThatCannotBeMadeSaysWhy)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString source = tmp.filePath(QStringLiteral("nguồn"));
    ASSERT_TRUE(QDir().mkpath(source));
    ASSERT_NO_FATAL_FAILURE(makeSampleDb(source + QStringLiteral("/ZAVEZO10.E"), 3));
    const QString result = tmp.filePath(QStringLiteral("kết quả"));
    // The size, 1024 KB, is ample; what runs out is the number of entries the device may hold.
    TinyDevice device(result, 1024, 2); // its root and one folder more
    if (!device.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (not root): the full device is not tried";
    // Takes the last free entry, so the unit's own folder "2" inside it is the first thing that
    // cannot be made. Without this line the parent would fail instead and the message would name
    // another path.
    ASSERT_TRUE(QDir().mkpath(result + QStringLiteral("/.qen10lic-tam")));
    const Spawned run = spawnProgram(QStringLiteral(FAULT_DRIVER),
                                     {QStringLiteral("batch"), source, result, QStringLiteral("2")},
                                     {kTestPassword.toUtf8() + '\n', {{QStringLiteral("FIREBIRD_LOCK"), QString()}}});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QString out = QString::fromUtf8(run.output);
    // The reason is built from ENOSPC through the standard library and not written out, so the
    // test follows the system's own wording.
    EXPECT_TRUE(out.contains(QStringLiteral("không tạo được thư mục ") + result + QStringLiteral("/.qen10lic-tam/2: ")
                             + QString::fromStdString(std::generic_category().message(ENOSPC))))
        << out.toStdString();
}

} // namespace

// Every process keeps its lock files in a folder of its own inside the
// user's, removed when it ends; one left by a killed process goes at the
// next start. Processes that shared one could wait on each other for good.
TEST(LockFolder, EachProcessTakesItsOwnAwayAndThoseOfEndedOnes)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString source = tmp.filePath(QStringLiteral("nguồn"));
    ASSERT_TRUE(QDir().mkpath(source));
    ASSERT_NO_FATAL_FAILURE(makeSampleDb(source + QStringLiteral("/ZAVEZO10.E"), 3));
    const QString runtime = tmp.filePath(QStringLiteral("runtime"));
    const QString shared = runtime + QStringLiteral("/qen10lic-firebird-") + QString::number(::getuid());
    // The names of these folders carry the process id between "p" and the dash; here 999999999.
    const QString killed = shared + QStringLiteral("/p999999999-AbCdEf"); // above any process id the kernel gives
    // One call makes runtime, shared and killed together, with modes that depend on the umask.
    // That is why the two chmod calls follow: a shared folder open to others would be refused and
    // its contents left alone.
    ASSERT_TRUE(QDir().mkpath(killed));
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0700), 0);
    // A file inside makes the folder non-empty, so a plain rmdir would not be enough to clear it
    // away.
    QFile leftover(killed + QStringLiteral("/fb_lock_1"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    // The counterpart to the killed one: same form of name, but process 1 exists, so the cleanup
    // must leave this folder in place.
    const QString live = shared + QStringLiteral("/p1-AbCdEf"); // init's: it runs
    ASSERT_TRUE(QDir().mkpath(live));

    const Spawned run = spawnProgram(
        QStringLiteral(FAULT_DRIVER),
        {QStringLiteral("open"), source, tmp.filePath(QStringLiteral("kết quả")), QStringLiteral("1")},
        {kTestPassword.toUtf8() + '\n',
         {{QStringLiteral("XDG_RUNTIME_DIR"), runtime}, {QStringLiteral("FIREBIRD_LOCK"), QString()},
          {QStringLiteral("QEN10LIC_LOCK_PARENT"), QString()}}});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath(QStringLiteral("kết quả/ZAVEZO10.E"))));
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_TRUE(QFileInfo::exists(live));
    // One exact list checks two things: the folder of the ended process is gone, and the driver
    // run just now has removed its own.
    EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("p1-AbCdEf")});
}

namespace {

// What one run of the probe said, sorted by the prefix of each line. A field stays empty when its
// line was not printed; output keeps everything, standard error included, for the failure
// messages.
struct Probe {
    QString lock;
    QStringList maps;
    QString error;
    QString output;
};

// The probe started as the program starts, with `env` over this process's.
Probe runProbe(const QString& database, const std::map<QString, QString>& env)
{
    std::map<QString, QString> all = env;
    // Set after the copy, so these two win over anything the caller passed under the same names.
    all[QStringLiteral("FIREBIRD_LOCK")] = QString();
    all[QStringLiteral("QEN10LIC_LOCK_PARENT")] = QString();
    const Spawned run = spawnProgram(QStringLiteral(LOCK_FOLDER_PROBE), {database}, {{}, all});
    Probe p;
    p.output = QString::fromUtf8(run.output + run.errors);
    // Only standard output is parsed. An error text of several lines leaves just its first line in
    // error, and the rest can be read in output.
    for (const QString& line : QString::fromUtf8(run.output).split(u'\n')) {
        // The numbers given to mid are the lengths of the prefixes: "LOCK /a/b" from position 5 is
        // "/a/b". The empty piece after the last newline matches no prefix and is dropped.
        if (line.startsWith(QStringLiteral("LOCK ")))
            p.lock = line.mid(5);
        else if (line.startsWith(QStringLiteral("MAP ")))
            p.maps << line.mid(4);
        else if (line.startsWith(QStringLiteral("ERROR: ")))
            p.error = line.mid(7);
    }
    return p;
}

QString userFolderName()
{
    return QStringLiteral("qen10lic-firebird-") + QString::number(::getuid());
}

// Hidden and System are included so that dot files and broken links count as entries too, and
// sorting by name lets results be compared with a fixed list. A folder that does not exist also
// gives an empty list.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

// The user's lock folder swapped for a link to another folder of the user's,
// over and over while processes start: the engine's files never go there,
// nothing there is touched, and every process opens its database.
TEST(LockFolder, ASwapForALinkNeverSendsTheEngineElsewhere)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString base = tmp.filePath(QStringLiteral("base"));
    const QString named = base + u'/' + userFolderName();
    const QString target = tmp.filePath(QStringLiteral("đích"));
    // The link lies in the same folder as the name it is exchanged with, hence on the same file
    // system, which a rename requires.
    const QString link = base + QStringLiteral("/đổi");
    // The link's target gets 0700 as well, so its owner and mode alone would not give a reason to
    // refuse it.
    for (const QString& folder : {base, named, target}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    }
    {
        // The block closes the file, and so writes its text out, before the first process starts.
        QFile note(target + QStringLiteral("/ghi chú"));
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write("của người dùng");
    }
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    constexpr int kThreads = 4;
    constexpr int kStartsEach = 100;
    QStringList databases;
    // A database for each thread keeps the starts from meeting on one file; the first is built and
    // the others are copies of it.
    for (int t = 0; t < kThreads; ++t) {
        databases << tmp.filePath(QStringLiteral("db%1/ZAVEZO10.E").arg(t));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(databases.back()).path()));
        if (t == 0) {
            ASSERT_NO_FATAL_FAILURE(makeSampleDb(databases.back(), 2));
        } else {
            ASSERT_TRUE(QFile::copy(databases.front(), databases.back()));
        }
    }

    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        const QByteArray a = QFile::encodeName(named), b = QFile::encodeName(link);
        // RENAME_EXCHANGE swaps both names in one step, so there is no moment when the name is
        // missing: a starting process finds either the folder or the link.
        while (!stop)
            if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0)
                ++swaps;
    });
    // Guards failures and the three counters, which all starter threads change.
    std::mutex lock;
    QStringList failures;
    int inNamed = 0, fresh = 0, elsewhere = 0;
    std::vector<std::thread> starters;
    for (int t = 0; t < kThreads; ++t)
        starters.emplace_back([&, t] {
            for (int i = 0; i < kStartsEach; ++i) {
                // Runs before the mutex is taken, so up to four probes are alive at once; only the
                // counting is done one thread at a time.
                const Probe p = runProbe(databases[t], {{QStringLiteral("XDG_RUNTIME_DIR"), base}});
                const std::lock_guard guard(lock);
                if (!p.error.isEmpty() || p.lock.isEmpty() || p.maps.isEmpty())
                    failures << p.output;
                // For user 1000, ".../qen10lic-firebird-1000/p..." is a folder inside the user's,
                // and ".../qen10lic-firebird-1000-p..." a fresh one beside it. A path of neither
                // form is not counted and makes the sum below fall short.
                if (p.lock.startsWith(named + QStringLiteral("/p")))
                    ++inNamed;
                else if (p.lock.startsWith(named + QStringLiteral("-p")))
                    ++fresh;
                // The system lists mapped files by their real path, so one reached through the
                // link shows up under the target, outside base. The test is against base and not
                // named, because the real folder may be under the link's name at that moment.
                for (const QString& map : p.maps)
                    if (!map.startsWith(base + u'/'))
                        ++elsewhere;
            }
        });
    // The starters are joined before stop is set, so the swapping goes on until the last process
    // has ended.
    for (std::thread& s : starters)
        s.join();
    stop = true;
    swapper.join();
    // An odd number of swaps leaves the link under the folder's name. One more exchange puts them
    // back; otherwise the listing of named below would show the target's note.
    if (QFileInfo(named).isSymLink())
        ::renameat2(AT_FDCWD, QFile::encodeName(named).constData(), AT_FDCWD, QFile::encodeName(link).constData(),
                    RENAME_EXCHANGE);

    std::printf("swap loop: %d starts, %ld swaps; lock folder inside %s: %d, a fresh one beside it: %d; "
                "lock files mapped outside the base: %d; entries in the link's target: %lld (before: 1)\n",
                kThreads * kStartsEach, swaps.load(), qPrintable(userFolderName()), inNamed, fresh, elsewhere,
                static_cast<long long>(entriesOf(target).size()));
    // Where the exchange is not supported the swapper would do nothing, and the other checks would
    // pass without having tested anything.
    EXPECT_GT(swaps.load(), 0);
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " failed, the first:\n" << failures.value(0).toStdString();
    // 4 threads with 100 starts each: all 400 must have landed in one of the two expected places.
    EXPECT_EQ(inNamed + fresh, kThreads * kStartsEach);
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(entriesOf(target), QStringList{QStringLiteral("ghi chú")});
    QFile note(target + QStringLiteral("/ghi chú"));
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    EXPECT_EQ(note.readAll(), "của người dùng");
    // Every process took its folders away, the fresh ones too.
    EXPECT_EQ(entriesOf(base), (QStringList{userFolderName(), QStringLiteral("đổi")}));
    EXPECT_TRUE(entriesOf(named).isEmpty()) << entriesOf(named).join(u' ').toStdString();
}

// A runtime folder that is gone, or another user's (as after su): the lock
// folder is a private one under the temporary folder, never the engine's own
// /tmp/firebird that every user of the machine shares.
TEST(LockFolder, AnUnusableRuntimeFolderTakesAPrivateOneNeverTheSharedOne)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString database = tmp.filePath(QStringLiteral("db/ZAVEZO10.E"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(database).path()));
    ASSERT_NO_FATAL_FAILURE(makeSampleDb(database, 2));
    // Given to the probe as TMPDIR, so the fallback can be watched in a folder of the test's own.
    const QString temporary = tmp.filePath(QStringLiteral("tạm"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    const QString othersRuntime = tmp.filePath(QStringLiteral("run-user-1000"));
    ASSERT_TRUE(QDir().mkpath(othersRuntime));
    ::chmod(QFile::encodeName(othersRuntime).constData(), 0700);
    // The chown is tried only as root, and the flag is true only if it worked; otherwise the
    // folder is still ours and the second round is left out.
    const bool asRoot = ::geteuid() == 0 && ::chown(QFile::encodeName(othersRuntime).constData(), 65534, 65534) == 0;
    for (const QString& runtime : {tmp.filePath(QStringLiteral("không có")), othersRuntime}) {
        if (runtime == othersRuntime && !asRoot)
            continue; // only root can give a folder to another user
        SCOPED_TRACE(runtime.toStdString());
        const Probe p = runProbe(database, {{QStringLiteral("XDG_RUNTIME_DIR"), runtime},
                                            {QStringLiteral("TMPDIR"), temporary}});
        EXPECT_TRUE(p.error.isEmpty()) << p.output.toStdString();
        // Ends in "/p", so the process must have a folder of its own inside the user's, not use
        // the user's folder directly.
        const QString expected = temporary + u'/' + userFolderName() + QStringLiteral("/p");
        EXPECT_TRUE(p.lock.startsWith(expected)) << p.output.toStdString();
        // With no mapped files the loop below would check nothing, so an empty list ends the test
        // here.
        ASSERT_FALSE(p.maps.isEmpty()) << p.output.toStdString();
        for (const QString& map : p.maps) {
            EXPECT_TRUE(map.startsWith(expected)) << map.toStdString();
            EXPECT_FALSE(map.startsWith(QStringLiteral("/tmp/firebird/"))) << map.toStdString();
        }
        // Root could write into the other user's folder in spite of its mode, so finding it empty
        // shows that it was left alone by choice.
        EXPECT_TRUE(entriesOf(othersRuntime).isEmpty());
    }
}

// No private folder anywhere (the runtime and temporary folders on a full
// device): a message naming the folder and the reason, and the engine never
// started; "2. Open" copies nothing.
TEST(LockFolder, NoPrivateFolderAnywhereStartsNothing)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString source = tmp.filePath(QStringLiteral("nguồn"));
    ASSERT_TRUE(QDir().mkpath(source));
    ASSERT_NO_FATAL_FAILURE(makeSampleDb(source + QStringLiteral("/ZAVEZO10.E"), 2));
    const QString full = tmp.filePath(QStringLiteral("đầy"));
    // There are 64 KB free, but with one entry allowed any mkdir fails with ENOSPC.
    TinyDevice device(full, 64, 1); // its root alone: no folder more
    if (!device.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (not root): the full device is not tried";
    // Both places a lock folder can go lead to the same full device, so the fallback fails like
    // the first choice.
    const std::map<QString, QString> env{{QStringLiteral("XDG_RUNTIME_DIR"), full}, {QStringLiteral("TMPDIR"), full}};
    const QString reason = full + u'/' + userFolderName() + QStringLiteral(": ")
        + QString::fromStdString(std::generic_category().message(ENOSPC));

    const Probe p = runProbe(source + QStringLiteral("/ZAVEZO10.E"), env);
    EXPECT_TRUE(p.error.startsWith(QStringLiteral("Không có thư mục khóa riêng cho Firebird ("))) << p.output.toStdString();
    EXPECT_TRUE(p.error.contains(reason)) << p.output.toStdString();
    // No lock file was mapped, which is how the test sees that the engine did not start.
    EXPECT_TRUE(p.maps.isEmpty()) << p.output.toStdString();

    // runProbe adds these two overrides itself; the driver is started directly, so they are added
    // here by hand.
    std::map<QString, QString> driverEnv = env;
    driverEnv[QStringLiteral("FIREBIRD_LOCK")] = QString();
    driverEnv[QStringLiteral("QEN10LIC_LOCK_PARENT")] = QString();
    const Spawned open = spawnProgram(
        QStringLiteral(FAULT_DRIVER),
        {QStringLiteral("open"), source, tmp.filePath(QStringLiteral("kết quả")), QStringLiteral("1")},
        {kTestPassword.toUtf8() + '\n', driverEnv});
    const QString out = QString::fromUtf8(open.output);
    EXPECT_TRUE(out.contains(QStringLiteral("ERROR: Không có thư mục khóa riêng cho Firebird"))) << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("kết quả/ZAVEZO10.E"))));
}
