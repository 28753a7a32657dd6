#include "platform/no_replace_copy.h"

#include "platform/file_system.h"
#include "platform/flush_observer.h"

#include "live_copy.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace qen::platform {
namespace {

using test::ScratchFolder;

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(test::fsPath(folder)))
        names.push_back(test::utf8Path(entry.path().filename()));
    // directory_iterator gives no fixed order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// Bytes of every value, a line feed and Ctrl+Z among them, over more than one
// buffer of the copy.
std::string masterBytes(size_t size)
{
    std::string bytes(size, '\0');
    // The values run 0, 138, 25 and so on, and repeat every 251 bytes. As 251 is odd and prime, a
    // block put down a power of two away from its place does not match.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7919 % 251);
    return bytes;
}

TEST(NoReplaceCopy, CopiesOnceFlushedBeforeItsNameOrphansGoLiveCopiesStay)
{
    ScratchFolder dir;
    const std::string from = dir.file("ZAVEZO10.E");
    // The target has a folder of its own, so the listing at the end shows just the copy and its
    // temporary files.
    std::filesystem::create_directory(test::fsPath(dir.file("kết quả")));
    const std::string folder = dir.file("kết quả");
    const std::string to = folder + "/ZAVEZO10.E";
    const std::string bytes = masterBytes((3 << 20) + 17);
    test::writeBytes(from, bytes);
    const std::string orphan = to + kCopyingSuffix + "AbC123";
    const std::string alive = to + kCopyingSuffix + "XyZ789";
    test::writeBytes(orphan, "dở dang");
    test::writeBytes(alive, "đang chép");

    struct Flush {
        Flushed what;
        std::string path;
        bool named;
    };
    std::vector<Flush> flushes;
    CopyResult result;
    {
        test::LiveCopy live(alive);
        ASSERT_TRUE(live.held());
        setFlushObserver([&](Flushed what, const std::string& path) {
            // Notes at each flush whether the target already has its name, which cannot be found
            // out afterwards.
            flushes.push_back({what, path, pathKind(to) == PathKind::Regular});
        });
        // The live copy must still be held here; once released it would look like the orphan.
        result = copyFileNoReplace(from, to);
        setFlushObserver({});
    }

    ASSERT_EQ(result.outcome, CopyResult::Outcome::Copied) << result.error.message();
    EXPECT_EQ(test::readBytes(to), bytes);
    ASSERT_EQ(flushes.size(), 2u);
    EXPECT_EQ(flushes[0].what, Flushed::File);
    // rfind from position 0 tests only the start of the path: the flushed file still has its
    // temporary name.
    EXPECT_EQ(flushes[0].path.rfind(to + kCopyingSuffix, 0), 0u) << flushes[0].path;
    EXPECT_FALSE(flushes[0].named);
    EXPECT_EQ(flushes[1].what, Flushed::Folder);
    EXPECT_EQ(flushes[1].path, folder);
    EXPECT_TRUE(flushes[1].named);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string> {"ZAVEZO10.E", "ZAVEZO10.E.copying-XyZ789"}));
}

// A throwaway copy (what a batch's unit starts from) is whole and takes its
// name as any copy, replacing nothing, but nothing of it is flushed.
TEST(NoReplaceCopy, AThrowawayCopyIsNotFlushed)
{
    ScratchFolder dir;
    const std::string from = dir.file("ZAVEZO10.E");
    const std::string to = dir.file("bản sao");
    const std::string bytes = masterBytes((3 << 20) + 17);
    test::writeBytes(from, bytes);
    int flushes = 0;
    std::int64_t lastDone = 0;
    setFlushObserver([&](Flushed, const std::string&) { ++flushes; });
    const CopyResult result = copyFileNoReplace(
        from, to, [&](std::int64_t done, std::int64_t) { lastDone = done; }, CopyDurability::Throwaway);
    const CopyResult again = copyFileNoReplace(from, to, {}, CopyDurability::Throwaway);
    setFlushObserver({});
    ASSERT_EQ(result.outcome, CopyResult::Outcome::Copied) << result.error.message();
    EXPECT_EQ(test::readBytes(to), bytes);
    EXPECT_EQ(lastDone, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(flushes, 0);
    EXPECT_EQ(again.outcome, CopyResult::Outcome::TargetExists);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"ZAVEZO10.E", "bản sao"}));
}

TEST(NoReplaceCopy, NothingIsReplacedAndNothingLeftBehind)
{
    ScratchFolder dir;
    const std::string from = dir.file("nguồn");
    const std::string to = dir.file("đích");
    test::writeBytes(from, "mới");
    test::writeBytes(to, "việc đã làm");

    EXPECT_EQ(copyFileNoReplace(from, to).outcome, CopyResult::Outcome::TargetExists);
    EXPECT_EQ(test::readBytes(to), "việc đã làm");
    // A missing source, a folder as source and a missing target folder all end before any copying.
    EXPECT_EQ(copyFileNoReplace(dir.file("không có"), dir.file("x")).outcome, CopyResult::Outcome::NotStarted);
    EXPECT_EQ(copyFileNoReplace(dir.path(), dir.file("y")).outcome, CopyResult::Outcome::NotStarted);
    EXPECT_EQ(copyFileNoReplace(from, dir.file("không có/z")).outcome, CopyResult::Outcome::NotStarted);
    // The order is by bytes, so "n" comes before "đ", whose first byte is 0xC4.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string> {"nguồn", "đích"}));
}

// A window that stops the copy from its chunk handler leaves no temporary file.
TEST(NoReplaceCopy, ThrowingChunkHandlerLeavesNoTemporaryFile)
{
    ScratchFolder dir;
    const std::string from = dir.file("lớn");
    test::writeBytes(from, std::string((33 << 20) + 1, 'u'));
    // The exception must reach the caller unchanged, after the temporary file has been removed.
    EXPECT_THROW(copyFileNoReplace(from, dir.file("đích"), [](std::int64_t, std::int64_t) { throw std::runtime_error("dừng"); }),
                 std::runtime_error);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string> {"lớn"}));
}

} // namespace
} // namespace qen::platform
