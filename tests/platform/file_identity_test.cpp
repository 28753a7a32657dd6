#include "platform/file_identity.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qen::platform {
namespace {

using test::ScratchFolder;

// The guard that keeps the master from being the working copy: two files are
// one only when they are, whatever paths lead to them.
TEST(FileIdentity, SameFileByAnyPathDifferentFilesDiffer)
{
    ScratchFolder dir;
    std::filesystem::create_directories(test::fsPath(dir.file("nguồn")));
    std::filesystem::create_directories(test::fsPath(dir.file("kết quả")));
    const std::string master = dir.file("nguồn/ZAVEZO10.E");
    const std::string working = dir.file("kết quả/ZAVEZO10.E");
    test::writeBytes(master, "gốc");
    test::writeBytes(working, "gốc");
    const std::string linked = dir.file("kết quả/liên kết");
    std::filesystem::create_hard_link(test::fsPath(master), test::fsPath(linked));

    const auto a = fileIdentity(master);
    const auto b = fileIdentity(working);
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(fileIdentity(dir.file("kết quả/../nguồn/ZAVEZO10.E")), a);
    EXPECT_EQ(fileIdentity(linked), a);
    EXPECT_NE(fileIdentity(dir.file("nguồn")), a);
    EXPECT_FALSE(fileIdentity(dir.file("không có")));
}

} // namespace
} // namespace qen::platform
