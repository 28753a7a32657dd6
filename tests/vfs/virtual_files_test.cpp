/*
 * Checks the store of in-memory files: a path is created, written through a HandleStream over the
 * returned file, and read back by path. The store outlives each test and nothing here removes a
 * file, so the tests keep to separate paths.
 */
#include "common/errors.h"
#include "vfs/handle_stream.h"
#include "vfs/virtual_files.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QByteArray readBack(const QString& path)
{
    return qen::VirtualFiles::contents(path);
}

TEST(VirtualFiles, ContentWrittenThroughTheHandleIsReadBackAndNothingReachesTheDisk)
{
    const QString path = qen::executableFolder() + "/virtual-files-test.bin";
    qen::platform::MemoryFile* file = qen::VirtualFiles::create(path);
    ASSERT_NE(file, nullptr);

    // 204817 bytes: the odd 17 at the end make the last piece of the copy a partial one.
    QByteArray content(200 * 1024 + 17, '\0'); // more than one copy buffer
    // The pattern runs 3, 10, 17 and so on and repeats after 256 bytes, so a byte lost or doubled
    // shifts the rest and fails the comparison.
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 + 3);
    QBuffer source(&content);
    source.open(QIODevice::ReadOnly);
    source.seek(content.size() / 2); // the copy starts at the source's beginning all the same
    qen::HandleStream(file).copyFrom(source);

    EXPECT_TRUE(qen::VirtualFiles::exists(path));
    // The same file by another spelling: "/./" must not make a different key.
    EXPECT_TRUE(qen::VirtualFiles::exists(qen::executableFolder() + "/./virtual-files-test.bin"));
    EXPECT_EQ(readBack(path), content);
    EXPECT_FALSE(QFileInfo::exists(path)) << "a real file appeared on disk";
}

TEST(VirtualFiles, WindowsPathIsAKeyAsWritten)
{
    const QString path = QStringLiteral("C:\\virtual-files-test.dll");
    qen::platform::MemoryFile* file = qen::VirtualFiles::create(path);
    ASSERT_NE(file, nullptr);
    qen::HandleStream(file).write("MZ", 2);

    EXPECT_EQ(readBack(path), QByteArray("MZ"));
#ifdef Q_OS_WIN
    EXPECT_TRUE(qen::VirtualFiles::exists(QStringLiteral("c:/VIRTUAL-files-test.dll"))) << "one file to Windows";
#else
    EXPECT_FALSE(qen::VirtualFiles::exists(QStringLiteral("c:\\virtual-files-test.dll")));
#endif
    // The file name alone does not stand for the full path.
    EXPECT_FALSE(qen::VirtualFiles::exists(QStringLiteral("virtual-files-test.dll")));
}

TEST(VirtualFiles, ASecondFileAtTheSamePathCannotBeMadeAndWritingToItFails)
{
    const QString path = QStringLiteral("/virtual-files-test/twice");
    qen::platform::MemoryFile* first = qen::VirtualFiles::create(path);
    ASSERT_NE(first, nullptr);
    qen::HandleStream(first).write("first", 5);

    qen::platform::MemoryFile* second = qen::VirtualFiles::create(path);
    EXPECT_EQ(second, nullptr);
    // With an empty source there is no byte to write, yet the copy into a null file must still
    // throw.
    QByteArray empty;
    QBuffer source(&empty);
    source.open(QIODevice::ReadOnly);
    try {
        qen::HandleStream(second).copyFrom(source);
        FAIL() << "no error";
    } catch (const qen::Error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Stream write error"));
    }
    EXPECT_EQ(readBack(path), QByteArray("first")) << "the first file must stay as written";
}

TEST(VirtualFiles, UnknownPathHasNothing)
{
    EXPECT_FALSE(qen::VirtualFiles::exists(QStringLiteral("/virtual-files-test/none")));
    EXPECT_EQ(qen::VirtualFiles::find(QStringLiteral("/virtual-files-test/none")), nullptr);
    EXPECT_TRUE(qen::VirtualFiles::contents(QStringLiteral("/virtual-files-test/none")).isEmpty());
    // An empty path cannot be a key, so no file is made.
    EXPECT_EQ(qen::VirtualFiles::create(QString()), nullptr);
}

} // namespace
