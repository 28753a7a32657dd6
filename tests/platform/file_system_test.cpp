/*
 * Exercises the path-based file operations on real files in a scratch folder: replacing, flushing,
 * asking for kind and status, and removing. Calls that return an error code are expected to give a
 * false one on success, and meansMissing() tells an absent path from other failures. The flush
 * test also installs an observer, which is shared state and has to be taken out again.
 */
#include "platform/file_system.h"
#include "platform/flush_observer.h"
#include "platform/system_error_text.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace qen::platform {
namespace {

using test::ScratchFolder;

// "4. Tạo file" renames its package and its compacted copy onto files that
// are always there.
TEST(FileSystem, ReplaceTakesTheNameOfAnExistingFile)
{
    ScratchFolder dir;
    const std::string from = dir.file("QEN10LIC.ZIP.part");
    const std::string to = dir.file("QEN10LIC.ZIP");
    test::writeBytes(from, "mới");
    // The old content is longer than the new, so a tail left over from it would show in the
    // comparison.
    test::writeBytes(to, "cũ, dài hơn");
    ASSERT_FALSE(replaceFile(from, to));
    EXPECT_EQ(test::readBytes(to), "mới");
    EXPECT_EQ(pathKind(from), PathKind::Missing);

    // The first call used up the source, so this one fails, and the target must survive the
    // failure.
    EXPECT_TRUE(meansMissing(replaceFile(from, to)));
    EXPECT_EQ(test::readBytes(to), "mới");
}

TEST(FileSystem, FlushesFilesAndFoldersAndSaysSo)
{
    ScratchFolder dir;
    const std::string file = dir.file("ZAVEZO10.E");
    test::writeBytes(file, "dữ liệu");
    std::vector<std::pair<Flushed, std::string>> seen;
    setFlushObserver([&](Flushed what, const std::string& path) { seen.emplace_back(what, path); });
    const std::error_code fileFlush = flushFile(file);
    const std::error_code folderFlush = flushFolder(dir.path());
    const std::error_code missingFile = flushFile(dir.file("không có"));
    const std::error_code missingFolder = flushFolder(dir.file("không có"));
    // The observer holds a reference to the local vector and must not outlive this test.
    setFlushObserver({});

    EXPECT_FALSE(fileFlush) << fileFlush.message();
    EXPECT_FALSE(folderFlush) << folderFlush.message();
    EXPECT_TRUE(meansMissing(missingFile));
    EXPECT_TRUE(missingFolder);
    // Four flushes were tried but two are expected here, in call order: a failed flush is not
    // announced.
    const std::vector<std::pair<Flushed, std::string>> expected = {{Flushed::File, file},
                                                                   {Flushed::Folder, dir.path()}};
    EXPECT_EQ(seen, expected);
}

TEST(FileSystem, KindsAndFolders)
{
    ScratchFolder dir;
    const std::string file = dir.file("tệp");
    test::writeBytes(file, "12345");
    EXPECT_EQ(pathKind(file), PathKind::Regular);
    EXPECT_EQ(pathKind(dir.path()), PathKind::Folder);
    FileStatus status;
    ASSERT_FALSE(pathStatus(file, status));
    EXPECT_TRUE(status.regular);
    EXPECT_EQ(status.size, 5u);
    ASSERT_FALSE(pathStatus(dir.path(), status));
    EXPECT_FALSE(status.regular);

    EXPECT_EQ(folderOf(file), dir.path());
    // A bare name yields the current folder and a file in the root keeps the slash, so the result
    // is never empty in these cases.
    EXPECT_EQ(folderOf("ZAVEZO10.E"), ".");
    EXPECT_EQ(folderOf("/ZAVEZO10.E"), "/");
    ASSERT_FALSE(removeFile(file));
    EXPECT_EQ(pathKind(file), PathKind::Missing);
}

} // namespace
} // namespace qen::platform
