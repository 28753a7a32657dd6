#include "package_reader.h"

#include "archive_core/block_deflater.h"
#include "archive_core/deflate_settings.h"
#include "common/errors.h"
#include "archive/zipper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <csignal>
#include <thread>
#include <utility>
#include <sys/resource.h>
#include <unistd.h>

namespace qen {
namespace {

using namespace qen::test;

// Two bits of the general-purpose flag that have to be set together, so the tests mask the flag
// and compare with the whole mask instead of asking for nonzero.
constexpr unsigned kSuperFastBits = 0x0006;

class ZipperTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // Packs one file into a fresh package in the temporary folder.
    QString pack(const QString& source, unsigned threads = 0)
    {
        // The name is fixed, so a test that packs twice has to remove the package in between;
        // otherwise the old one is kept and addFile is refused.
        const QString package = path(QStringLiteral("QEN10LIC.ZIP"));
        Zipper zip([](const QString&) { return false; });
        zip.setThreadCount(threads);
        zip.setFileName(package);
        EXPECT_TRUE(zip.addFile(source));
        zip.setPassword(QString());
        zip.save();
        zip.close();
        return package;
    }

    QString makeFile(const QString& name, const QByteArray& data)
    {
        const QString p = path(name);
        // Names may contain folders, such as a/ZAVEZO10.E, which have to exist before the file can
        // be written.
        QDir().mkpath(QFileInfo(p).path());
        writeFile(p, data);
        return p;
    }

    static void expectReadable(const QString& package)
    {
        const UnzipTest t = unzipTest(package);
        EXPECT_EQ(t.exitCode, 0) << t.output.toStdString();
        // A warning in the text fails the check as well, not only a nonzero exit code.
        EXPECT_FALSE(t.output.contains(QStringLiteral("warning"))) << t.output.toStdString();
    }

    QTemporaryDir dir;
};

struct Content {
    const char* label;
    QByteArray data;
    int method;
};

TEST_F(ZipperTest, DeflatesOrStoresBySizeWithSuperFastBits)
{
    // Several blocks, the last one short.
    const qsizetype size = qsizetype(kDeflateBlockBytes) * 3 + 12345;
    // Method 0 is stored. Random bytes cannot shrink, and deflate's framing makes them a little
    // larger, so both small and large data reach the stored path.
    const Content cases[] = {
        {"compressible", compressibleData(size), Z_DEFLATED},
        {"random", randomData(size, 7), 0},
        {"one byte", QByteArray("x"), 0}, // deflate's few bytes of framing make it grow
    };
    for (const Content& c : cases) {
        for (unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(c.label);
            SCOPED_TRACE(threads);
            const QString package = pack(makeFile(QStringLiteral("ZAVEZO10.E"), c.data), threads);
            const std::vector<ReadEntry> entries = readPackage(package);
            ASSERT_EQ(entries.size(), 1u);
            const ReadEntry& e = entries.front();
            EXPECT_EQ(e.name, QStringLiteral("ZAVEZO10.E"));
            EXPECT_EQ(e.method, c.method);
            EXPECT_EQ(e.centralFlag & kSuperFastBits, kSuperFastBits);
            // The flag is kept twice, in the central directory and in the local header, and the
            // two have to agree. The bits stay set for stored data too, so they do not depend on
            // the method finally chosen.
            EXPECT_EQ(readLayout(package).localFlag & kSuperFastBits, kSuperFastBits);
            EXPECT_EQ(e.crc, crcOf(c.data));
            EXPECT_TRUE(e.crcChecked);
            EXPECT_TRUE(e.data == c.data);
            // Stored data takes exactly its own size; deflated data has to be smaller here,
            // because these cases leave out the tie.
            if (c.method == 0) {
                EXPECT_EQ(e.compressedSize, std::uint64_t(c.data.size()));
            } else {
                EXPECT_LT(e.compressedSize, std::uint64_t(c.data.size()));
            }
            // The callback in pack answers false, so the file starts straight with a local header
            // and no split marker.
            EXPECT_EQ(readLayout(package).leadingBytes, QByteArray("PK\x03\x04", 4));
            expectReadable(package);
            QFile::remove(package);
        }
    }
}

// Deflated size of a file of one block, as the archiver makes it.
qsizetype deflatedSize(const QByteArray& data)
{
    DeflateBlock block;
    block.in.assign(data.begin(), data.end());
    block.size = size_t(data.size());
    // Marking the only block as last makes it close the stream, so the size includes the final
    // bits just as in a real entry of one block.
    block.last = true;
    BlockDeflater deflater;
    EXPECT_TRUE(deflater.deflate(block));
    return qsizetype(block.outSize);
}

TEST_F(ZipperTest, EqualSizeKeepsDeflate)
{
    // Noise of fewer byte values than all 256, so that it goes through deflate
    // proper, and a run of one letter ahead of it: the fewer the values and the
    // longer the run, the smaller the deflated data; some pair lands exactly on
    // the file's size.
    const QByteArray random = randomData(4096, 11);
    QByteArray data;
    for (int values = 256; values > 200 && data.isEmpty(); --values) {
        QByteArray noise = random;
        for (char& c : noise)
            c = char(static_cast<unsigned char>(c) % values);
        for (qsizetype run = 0; run < 64 && data.isEmpty(); ++run) {
            const QByteArray candidate = QByteArray(run, 'a') + noise.mid(run);
            if (deflatedSize(candidate) == candidate.size())
                data = candidate;
        }
    }
    // The search is fixed (seed and ranges): finding nothing is a change of
    // the deflater, which this case must not pass over.
    ASSERT_FALSE(data.isEmpty()) << "no data of equal deflated size found";

    const QString package = pack(makeFile(QStringLiteral("ZAVEZO10.E"), data));
    const std::vector<ReadEntry> entries = readPackage(package);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().method, Z_DEFLATED);
    EXPECT_EQ(entries.front().compressedSize, std::uint64_t(data.size()));
    EXPECT_TRUE(entries.front().data == data);
    expectReadable(package);
}

TEST_F(ZipperTest, SameBytesWhateverTheThreadCount)
{
    // Rows between runs of noise, over many blocks, the last one short.
    QByteArray data;
    // Adds 350000 bytes a round until nine blocks are reached; the changing seed keeps the noise
    // from repeating.
    for (unsigned seed = 0; data.size() < qsizetype(kDeflateBlockBytes) * 9; ++seed)
        data += compressibleData(300000) + randomData(50000, seed);
    const QString source = makeFile(QStringLiteral("ZAVEZO10.E"), data);

    // The package made with one thread is the reference. It is read back in full first, so the
    // byte comparisons below also vouch for the content of the others.
    const QByteArray one = fileBytes(pack(source, 1));
    const std::vector<ReadEntry> entries = readPackage(path(QStringLiteral("QEN10LIC.ZIP")));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().method, Z_DEFLATED);
    EXPECT_TRUE(entries.front().data == data);
    expectReadable(path(QStringLiteral("QEN10LIC.ZIP")));
    for (unsigned threads : {2u, 3u, 16u, 0u}) {
        QFile::remove(path(QStringLiteral("QEN10LIC.ZIP")));
        EXPECT_TRUE(fileBytes(pack(source, threads)) == one) << threads << " threads";
    }
}

TEST_F(ZipperTest, ProgressComesOnTheSavingThreadUpToTheWhole)
{
    const qsizetype size = qsizetype(kDeflateBlockBytes) * 30 + 999;
    const QString source = makeFile(QStringLiteral("ZAVEZO10.E"), compressibleData(size));
    const QString package = path(QStringLiteral("QEN10LIC.ZIP"));
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        // The handler writes to calls without a lock, which relies on the very rule tested here:
        // it runs on the thread that called save.
        std::vector<std::pair<qint64, qint64>> calls;
        bool elsewhere = false;
        const auto saving = std::this_thread::get_id();
        Zipper zip;
        zip.setThreadCount(threads);
        zip.setProgressHandler([&](qint64 done, qint64 total) {
            // Once true it stays true, so a single call from another thread is enough to fail.
            elsewhere = elsewhere || std::this_thread::get_id() != saving;
            calls.emplace_back(done, total);
        });
        zip.setFileName(package);
        ASSERT_TRUE(zip.addFile(source));
        zip.save();
        zip.close();

        EXPECT_FALSE(elsewhere);
        // Makes front and back valid to use, and asks for at least one step between the opening
        // call with 0 and the closing call with the whole size.
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls.front(), std::make_pair(qint64(0), qint64(size)));
        EXPECT_EQ(calls.back(), std::make_pair(qint64(size), qint64(size)));
        for (size_t i = 1; i < calls.size(); ++i) {
            // Strictly greater, so a value may not be reported twice, not even the final one.
            EXPECT_GT(calls[i].first, calls[i - 1].first);
            EXPECT_EQ(calls[i].second, qint64(size));
        }
        EXPECT_EQ(unzipTest(package).exitCode, 0);
        QFile::remove(package);
    }
}

TEST_F(ZipperTest, ProgressHandlerThatThrowsEndsTheSave)
{
    const QString source =
        makeFile(QStringLiteral("ZAVEZO10.E"), compressibleData(qsizetype(kDeflateBlockBytes) * 20));
    const QString package = path(QStringLiteral("QEN10LIC.ZIP"));
    Zipper zip;
    zip.setThreadCount(4);
    int calls = 0;
    // The first call reports 0 before any progress, so throwing on the second stops the save in
    // the middle of its work, with several threads running.
    zip.setProgressHandler([&](qint64, qint64) {
        if (++calls == 2)
            throw Error(QStringLiteral("dừng"));
    });
    zip.setFileName(package);
    ASSERT_TRUE(zip.addFile(source));
    EXPECT_THROW(zip.save(), Error);
    // The handler must not be called again after it has thrown, and save must pass the Error on to
    // its caller.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(QFileInfo(package).size(), 0);
}

// With no data there is nothing to deflate, so the flag bits stay clear here, unlike for data that
// was deflated and then stored after all. The CRC-32 of no bytes is 0.
TEST_F(ZipperTest, EmptyFileIsStoredWithZeroCrcAndNoBits)
{
    const QString package = pack(makeFile(QStringLiteral("ZAVEZO10.E"), QByteArray()));
    const std::vector<ReadEntry> entries = readPackage(package);
    ASSERT_EQ(entries.size(), 1u);
    const ReadEntry& e = entries.front();
    EXPECT_EQ(e.method, 0);
    EXPECT_EQ(e.crc, 0u);
    EXPECT_EQ(e.size, 0u);
    EXPECT_EQ(e.compressedSize, 0u);
    EXPECT_EQ(e.centralFlag & kSuperFastBits, 0u);
    EXPECT_EQ(readLayout(package).localFlag & kSuperFastBits, 0u);
    expectReadable(package);
}

TEST_F(ZipperTest, EntryIsNamedByTheBareFileName)
{
    struct Case {
        QString file;  // where the file really is, under the temporary folder
        QString added; // the path given to the archiver, relative to the temporary folder
        QString entry;
    };
    const Case cases[] = {
        {QStringLiteral("kết quả 2024/ZAVEZO10.E"), QStringLiteral("kết quả 2024/ZAVEZO10.E"),
         QStringLiteral("ZAVEZO10.E")},
        {QStringLiteral("a b/ZAVEZO10.E"), QStringLiteral("a b/./c d/../ZAVEZO10.E"), QStringLiteral("ZAVEZO10.E")},
        {QStringLiteral("thư mục/dữ liệu đơn vị.e"), QStringLiteral("thư mục/../thư mục/dữ liệu đơn vị.e"),
         QStringLiteral("dữ liệu đơn vị.e")},
    };
    // The second case goes through this folder and back out with two dots; the system resolves
    // such a path only if the folder exists.
    QDir().mkpath(path(QStringLiteral("a b/c d")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added.toStdString());
        const QByteArray data = compressibleData(5000);
        makeFile(c.file, data);
        const QString package = pack(path(c.added));
        const std::vector<ReadEntry> entries = readPackage(package);
        ASSERT_EQ(entries.size(), 1u);
        // Folders, dots and spaces on the way to the file must leave no trace in the entry name,
        // and letters outside ASCII have to survive in it.
        EXPECT_EQ(entries.front().name, c.entry);
        EXPECT_TRUE(entries.front().data == data);
        expectReadable(package);
        QFile::remove(package);
    }
}

TEST_F(ZipperTest, SplitMarkerOnRemovableDriveKeepsOffsetsRight)
{
    const QByteArray data = compressibleData(200000);
    const QString source = makeFile(QStringLiteral("ZAVEZO10.E"), data);
    const QString package = path(QStringLiteral("QEN10LIC.ZIP"));
    QString askedFolder;
    // The callback stands in for the real drive check: it records which folder Zipper asks about
    // and claims that it is removable.
    Zipper zip([&](const QString& folder) {
        askedFolder = folder;
        return true;
    });
    zip.setFileName(package);
    ASSERT_TRUE(zip.addFile(source));
    zip.save();
    zip.close();

    // Both sides are made canonical because the same folder can be spelled in different ways, for
    // instance through a symbolic link.
    EXPECT_EQ(QFileInfo(askedFolder).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath());
    const Layout layout = readLayout(package);
    // The marker takes the first four bytes, so the first local header starts at 4. Offsets count
    // from the start of the file with the marker included; one taken without it would be 0 and
    // point at the marker.
    EXPECT_EQ(layout.leadingBytes, QByteArray("PK00"));
    EXPECT_TRUE(layout.centralDirectoryThere);
    EXPECT_EQ(layout.firstLocalOffset, 4u);
    EXPECT_TRUE(layout.localHeaderThere);
    const std::vector<ReadEntry> entries = readPackage(package);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries.front().crcChecked);
    EXPECT_TRUE(entries.front().data == data);
    expectReadable(package);
}

TEST_F(ZipperTest, PackageIsCreatedEmptyAtOnceAndStaysSoWithoutFiles)
{
    const QString package = path(QStringLiteral("QEN10LIC.ZIP"));
    Zipper zip;
    zip.setFileName(package);
    // The file has to exist as soon as the name is set, before any file is added.
    ASSERT_TRUE(QFileInfo::exists(package));
    EXPECT_EQ(QFileInfo(package).size(), 0);
    zip.setPassword(QString());
    zip.save();
    zip.close();
    // Saving without entries writes nothing at all, not even the end record that an archive
    // without entries would have.
    EXPECT_EQ(QFileInfo(package).size(), 0);
}

TEST_F(ZipperTest, OneEntryPerName)
{
    // The three files differ in content, so the check at the end shows that the first one added
    // won and was not replaced by a later one.
    const QByteArray first = compressibleData(3000);
    const QString a = makeFile(QStringLiteral("a/ZAVEZO10.E"), first);
    const QString b = makeFile(QStringLiteral("b/ZAVEZO10.E"), randomData(3000, 1));
    const QString c = makeFile(QStringLiteral("c/zavezo10.e"), randomData(3000, 2));
    const QString package = path(QStringLiteral("QEN10LIC.ZIP"));
    Zipper zip;
    zip.setFileName(package);
    EXPECT_TRUE(zip.addFile(a));
    // A name already taken is reported by false and not by an exception, so the caller can go on
    // with the same Zipper.
    EXPECT_FALSE(zip.addFile(b));
    EXPECT_FALSE(zip.addFile(c)); // Windows would extract both over one file
    zip.save();
    const std::vector<ReadEntry> entries = readPackage(package);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries.front().data == first);
}

TEST_F(ZipperTest, SeveralFilesEachGetTheirOwnMethod)
{
    // The noise comes second, so its stored rewrite has to keep the entry before it.
    const QByteArray text = compressibleData(70000);
    const QByteArray noise = randomData(70000, 9);
    const QString package = path(QStringLiteral("QEN10LIC.ZIP"));
    Zipper zip;
    zip.setFileName(package);
    ASSERT_TRUE(zip.addFile(makeFile(QStringLiteral("ZAVEZO10.E"), text)));
    ASSERT_TRUE(zip.addFile(makeFile(QStringLiteral("NOISE.E"), noise)));
    zip.save();
    const std::vector<ReadEntry> entries = readPackage(package);
    // The entries come back in the order they were added, which the checks by index below rely on.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, QStringLiteral("ZAVEZO10.E"));
    EXPECT_EQ(entries[0].method, Z_DEFLATED);
    EXPECT_TRUE(entries[0].data == text);
    EXPECT_EQ(entries[1].name, QStringLiteral("NOISE.E"));
    EXPECT_EQ(entries[1].method, 0);
    EXPECT_EQ(entries[1].centralFlag & kSuperFastBits, kSuperFastBits);
    EXPECT_TRUE(entries[1].data == noise);
    expectReadable(package);
}

TEST_F(ZipperTest, OldPackageIsLeftAsItWas)
{
    const QString old = pack(makeFile(QStringLiteral("old/ZAVEZO10.E"), compressibleData(4000)));
    // Without write permission, an attempt by an ordinary user to open the package for writing
    // would fail, so setFileName and save have to manage without it.
    ASSERT_TRUE(QFile::setPermissions(old, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QByteArray before = fileBytes(old);

    Zipper zip;
    zip.setFileName(old);
    // The names are read from the package on disk, since nothing has been added through this
    // Zipper yet.
    EXPECT_EQ(zip.entryNames(), QStringList {QStringLiteral("ZAVEZO10.E")});
    EXPECT_FALSE(zip.addFile(makeFile(QStringLiteral("new/ZAVEZO10.E"), randomData(4000, 3))));
    // The two refusals differ: a name already in the old package gives false, while a new name
    // throws, because an old package takes no further entries.
    try {
        (void)zip.addFile(makeFile(QStringLiteral("new/OTHER.E"), compressibleData(10)));
        ADD_FAILURE() << "a second entry went into an old package";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains(old)) << e.what();
    }
    // Saving with nothing accepted has to leave the old bytes alone and not rewrite or empty the
    // file.
    zip.save();
    zip.close();
    EXPECT_EQ(fileBytes(old), before);
}

TEST_F(ZipperTest, OldEmptyPackageIsFilled)
{
    // An existing file of zero bytes counts as a package not yet filled, so addFile accepts an
    // entry where an old package with entries would refuse it.
    const QString package = makeFile(QStringLiteral("QEN10LIC.ZIP"), QByteArray());
    const QByteArray data = compressibleData(1000);
    const QString source = makeFile(QStringLiteral("ZAVEZO10.E"), data);
    Zipper zip;
    zip.setFileName(package);
    ASSERT_TRUE(zip.addFile(source));
    zip.save();
    const std::vector<ReadEntry> entries = readPackage(package);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries.front().data == data);
}

TEST_F(ZipperTest, OldPackageThatIsNoArchiveIsAnError)
{
    const QString package = makeFile(QStringLiteral("QEN10LIC.ZIP"), QByteArray("not an archive at all"));
    Zipper zip;
    try {
        // The old file is examined when the name is set, so the error comes before any file is
        // added, and the bytes on disk stay as they were.
        zip.setFileName(package);
        ADD_FAILURE() << "accepted a file that is no archive";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains(package)) << e.what();
    }
    EXPECT_EQ(fileBytes(package), QByteArray("not an archive at all"));
}

// Expects the call to throw qen::Error whose text starts with the prefix and names the path.
template <typename F>
void expectError(F call, const QString& prefix, const QString& path, const char* systemText = nullptr)
{
    // The failures recorded here do not end the calling test, so cleanup that follows a call still
    // runs. Without systemText only the prefix and the path are checked.
    try {
        call();
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().startsWith(prefix)) << e.what();
        EXPECT_TRUE(e.text().contains(path)) << e.what();
        if (systemText != nullptr) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(systemText))) << e.what();
        }
    }
}

TEST_F(ZipperTest, FolderThatCannotTakeThePackage)
{
    const QString missing = path(QStringLiteral("không có/QEN10LIC.ZIP"));
    Zipper zip;
    expectError([&] { zip.setFileName(missing); }, QStringLiteral("Không tạo được file nén: "), missing,
                "No such file or directory");
    EXPECT_FALSE(QFileInfo::exists(missing));

    QString locked = path(QStringLiteral("khóa"));
    ASSERT_TRUE(QDir().mkpath(locked));
    // Permissions do not stop root; the immutable flag does, where the file
    // system has it, and sysfs takes no new file from anyone.
    const bool root = ::geteuid() == 0;
    const QByteArray lockedName = QFile::encodeName(locked);
    bool immutable = false;
    if (root)
        immutable = std::system(("chattr +i '" + lockedName + "' 2>/dev/null").constData()) == 0;
    else
        ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    if (root && !immutable)
        locked = QStringLiteral("/sys");
    const QString package = locked + QStringLiteral("/QEN10LIC.ZIP");
    expectError([&] { zip.setFileName(package); }, QStringLiteral("Không tạo được file nén: "), package);
    if (immutable)
        EXPECT_EQ(std::system(("chattr -i '" + lockedName + "'").constData()), 0);
    else if (!root)
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(QFileInfo::exists(package));
}

TEST_F(ZipperTest, FileThatCannotBeReadIsAnError)
{
    const QString package = path(QStringLiteral("QEN10LIC.ZIP"));
    const QString missing = path(QStringLiteral("ZAVEZO10.E"));
    Zipper zip;
    zip.setFileName(package);
    expectError([&] { (void)zip.addFile(missing); }, QStringLiteral("Không đọc được file: "), missing,
                "No such file or directory");
    expectError([&] { (void)zip.addFile(dir.path()); }, QStringLiteral("Không phải là file: "), dir.path());
    // Refused files leave no entry behind, and the same Zipper can still take the file once it
    // exists, as the next step shows.
    EXPECT_TRUE(zip.entryNames().isEmpty());

    // Gone between adding and saving: the save fails, and no archive is left.
    makeFile(QStringLiteral("ZAVEZO10.E"), compressibleData(1000));
    ASSERT_TRUE(zip.addFile(missing));
    QFile::remove(missing);
    // The source is opened again while saving, so a file that has vanished since addFile gives the
    // same error that addFile would.
    expectError([&] { zip.save(); }, QStringLiteral("Không đọc được file: "), missing);
    EXPECT_EQ(QFileInfo(package).size(), 0);
}

TEST_F(ZipperTest, WriteFailureLeavesNoHalfArchive)
{
    // A megabyte of noise does not compress, so the package is sure to run past the limit of 64
    // KiB set below.
    const QString source = makeFile(QStringLiteral("ZAVEZO10.E"), randomData(1 << 20, 5));
    const QString package = path(QStringLiteral("QEN10LIC.ZIP"));
    Zipper zip;
    zip.setFileName(package);
    ASSERT_TRUE(zip.addFile(source));

    // A file size limit fails writes the way a full disk does, without needing one.
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard one stays, so the process may raise the limit again
    // afterwards without special rights.
    small.rlim_cur = 64 * 1024;
    // Going past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an error code that Zipper can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    expectError([&] { zip.save(); }, QStringLiteral("Không ghi được file nén: "), package, "File too large");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and signal handling belong to the whole process, so both are put back before other
    // tests write files.
    std::signal(SIGXFSZ, oldHandler);

    // What was written before the failure has to be cut away again, leaving the package as empty
    // as setFileName made it.
    EXPECT_EQ(QFileInfo(package).size(), 0);
}

TEST_F(ZipperTest, OnlyTheEmptyPasswordIsAccepted)
{
    Zipper zip;
    zip.setPassword(QString());
    // A password that is not empty is refused at once, so a caller cannot believe that the package
    // will be encrypted.
    EXPECT_THROW(zip.setPassword(QStringLiteral("bí mật")), Error);
}

} // namespace
} // namespace qen
