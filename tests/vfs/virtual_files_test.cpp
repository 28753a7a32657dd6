/*
 * Checks the store of virtual files: create gives a writable handle, HandleStream fills it, and
 * after the close the content is found again by path through systemPath. The store keeps its
 * entries for as long as these tests run, so each test needs paths that no other one creates.
 */
#include "errors.h"
#include "handle_stream.h"
#include "virtual_files.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The marker text makes a failed open show up as a content mismatch in the caller's comparison,
// distinct from an empty file.
QByteArray readBack(const QString& path)
{
    QFile f(qen::VirtualFiles::systemPath(path));
    if (!f.open(QIODevice::ReadOnly))
        return "<cannot open>";
    return f.readAll();
}

TEST(VirtualFiles, ContentWrittenThroughTheHandleIsReadBackAndNothingReachesTheDisk)
{
    const QString path = qen::executableFolder() + "/virtual-files-test.bin";
    const int handle = qen::VirtualFiles::create(path);
    ASSERT_GE(handle, 0);

    QByteArray content(200 * 1024 + 17, '\0'); // more than one copy buffer
    // The values run 3, 10, 17 and so on modulo 256 and repeat only after 256 bytes, so a lost or
    // shifted piece changes the comparison. The 17 extra bytes keep the size off a round block
    // boundary.
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 + 3);
    QBuffer source(&content);
    source.open(QIODevice::ReadOnly);
    source.seek(content.size() / 2); // the copy starts at the source's beginning all the same
    qen::HandleStream(handle).copyFrom(source);
    ::close(handle);

    EXPECT_TRUE(qen::VirtualFiles::exists(path));
    // The same file must be found through a path with a redundant "/./" in it.
    EXPECT_TRUE(qen::VirtualFiles::exists(qen::executableFolder() + "/./virtual-files-test.bin"));
    EXPECT_EQ(readBack(path), content);
    EXPECT_FALSE(QFileInfo::exists(path)) << "a real file appeared on disk";
}

TEST(VirtualFiles, WindowsPathIsAKeyAsWritten)
{
    const QString path = QStringLiteral("C:\\virtual-files-test.dll");
    const int handle = qen::VirtualFiles::create(path);
    ASSERT_GE(handle, 0);
    qen::HandleStream(handle).write("MZ", 2);
    ::close(handle);

    EXPECT_EQ(readBack(path), QByteArray("MZ"));
    // Neither a different drive letter case nor the bare file name matches the stored key.
    EXPECT_FALSE(qen::VirtualFiles::exists(QStringLiteral("c:\\virtual-files-test.dll")));
    EXPECT_FALSE(qen::VirtualFiles::exists(QStringLiteral("virtual-files-test.dll")));
}

TEST(VirtualFiles, ASecondFileAtTheSamePathCannotBeMadeAndWritingToItFails)
{
    const QString path = QStringLiteral("/virtual-files-test/twice");
    const int first = qen::VirtualFiles::create(path);
    ASSERT_GE(first, 0);
    qen::HandleStream(first).write("first", 5);
    ::close(first);

    const int second = qen::VirtualFiles::create(path);
    EXPECT_EQ(second, -1);
    // The source is empty on purpose: the bad handle must raise the error even when there is not a
    // single byte to write.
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

TEST(VirtualFiles, UnknownPathHasNoSystemPath)
{
    EXPECT_FALSE(qen::VirtualFiles::exists(QStringLiteral("/virtual-files-test/none")));
    EXPECT_TRUE(qen::VirtualFiles::systemPath(QStringLiteral("/virtual-files-test/none")).isEmpty());
    // An empty path is refused with -1, the same result as for a path already taken.
    EXPECT_EQ(qen::VirtualFiles::create(QString()), -1);
}

} // namespace
