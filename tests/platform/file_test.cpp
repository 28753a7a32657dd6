/*
 * Checks File against real files: bytes unchanged on the way out and back, positions beyond 32
 * bits, and what the open modes refuse. Content is written through one side and read back through
 * another, File or the test helpers, so that an error made alike in both directions would not
 * cancel out. Reopening the same File object after close() is part of what is tested.
 */
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/system_error_text.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace qen::platform {
namespace {

using test::ScratchFolder;

// Bytes a text-mode file would change: line feeds, carriage returns, Ctrl+Z and NUL.
const std::string kAwkwardBytes("một\ndòng\r\nhai\rba\x1a\0bốn\n\n", 28);

TEST(File, BytesGoThroughAsTheyAreUnderAVietnameseName)
{
    ScratchFolder dir;
    const std::string path = dir.file("đơn vị.E");
    File out;
    ASSERT_FALSE(out.open(path, File::Mode::CreateNew));
    ASSERT_FALSE(out.write(kAwkwardBytes.data(), kAwkwardBytes.size()));
    ASSERT_FALSE(out.flush());
    ASSERT_FALSE(out.close());

    EXPECT_EQ(test::readBytes(path), kAwkwardBytes);
    File in;
    ASSERT_FALSE(in.open(path, File::Mode::Read));
    FileStatus status;
    ASSERT_FALSE(in.status(status));
    EXPECT_TRUE(status.regular);
    EXPECT_EQ(status.size, kAwkwardBytes.size());
    // The buffer is larger than the 28 bytes stored, so got must report the shorter count; the
    // next read then succeeds with 0, which is how the end is told from an error.
    std::string back(64, '-');
    size_t got = 0;
    ASSERT_FALSE(in.read(back.data(), back.size(), got));
    EXPECT_EQ(back.substr(0, got), kAwkwardBytes);
    ASSERT_FALSE(in.read(back.data(), back.size(), got));
    EXPECT_EQ(got, 0u); // the end
}

// Sizes and offsets past 4 GiB, in a sparse file.
TEST(File, SizesAndOffsetsAreSixtyFourBits)
{
    ScratchFolder dir;
    const std::string path = dir.file("lớn");
    // 5 GiB + 3 is 5368709123; cut to 32 bits it would become 1073741827, so a narrowed offset or
    // size fails the checks below.
    const std::uint64_t far = (std::uint64_t(5) << 30) + 3;
    File file;
    ASSERT_FALSE(file.open(path, File::Mode::Truncate));
    ASSERT_FALSE(file.seek(static_cast<std::int64_t>(far), File::Origin::Begin));
    ASSERT_FALSE(file.write("x\n", 2));
    std::uint64_t at = 0;
    // Moving by 0 from the current position just asks where the file stands: two bytes past far
    // after the write.
    ASSERT_FALSE(file.seek(0, File::Origin::Current, &at));
    EXPECT_EQ(at, far + 2);
    ASSERT_FALSE(file.close());

    FileStatus status;
    ASSERT_FALSE(pathStatus(path, status));
    EXPECT_EQ(status.size, far + 2);
    ASSERT_FALSE(file.open(path, File::Mode::Read));
    // The size is far + 2, so two bytes back from the end is far again, where the written pair
    // begins.
    ASSERT_FALSE(file.seek(-2, File::Origin::End, &at));
    EXPECT_EQ(at, far);
    char two[2] = {};
    size_t got = 0;
    ASSERT_FALSE(file.read(two, 2, got));
    EXPECT_EQ(std::string(two, got), "x\n");
    ASSERT_FALSE(file.close());

    ASSERT_FALSE(file.open(path, File::Mode::Existing)); // emptied, as truncate(0) would
    ASSERT_FALSE(file.status(status));
    EXPECT_EQ(status.size, 0u);
}

TEST(File, ModesRefuseWhatTheyMust)
{
    ScratchFolder dir;
    const std::string there = dir.file("có");
    const std::string missing = dir.file("không có");
    test::writeBytes(there, "giữ nguyên");

    File file;
    const std::error_code exists = file.open(there, File::Mode::CreateNew);
    EXPECT_TRUE(exists);
    // The refusal must not look like a missing file, since callers can tell the two apart by this
    // test.
    EXPECT_FALSE(meansMissing(exists));
    EXPECT_EQ(test::readBytes(there), "giữ nguyên");

    for (File::Mode mode : {File::Mode::Read, File::Mode::Existing}) {
        const std::error_code error = file.open(missing, mode);
        EXPECT_TRUE(meansMissing(error)) << error.message();
        EXPECT_FALSE(file.isOpen());
        const std::string text = systemText(error);
        EXPECT_FALSE(text.empty());
        // The text must differ from the one for no error, or a failure would read like a success.
        EXPECT_NE(text, systemText({}));
    }
    // Neither mode may leave a new file behind after failing to open one.
    EXPECT_EQ(pathKind(missing), PathKind::Missing);
}

} // namespace
} // namespace qen::platform
