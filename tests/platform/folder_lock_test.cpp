#include "platform/folder_lock.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qen::platform {
namespace {

using test::ScratchFolder;

// One holder per folder, by whatever path it is named; the folder is free
// again once its holder lets go, and its files stay free throughout.
TEST(FolderLock, OneHolderPerFolderByAnyPathUntilItLetsGo)
{
    ScratchFolder dir;
    for (const char* folder : {"kết quả", "khác"})
        std::filesystem::create_directory(test::fsPath(dir.file(folder)));
    const std::string folder = dir.file("kết quả");

    FolderLock first;
    bool busy = true;
    ASSERT_FALSE(first.tryLock(folder, busy));
    EXPECT_FALSE(busy);
    EXPECT_TRUE(first.isHeld());

    for (const std::string& path : {folder, dir.file("kết quả/../kết quả"), dir.file("khác/../kết quả")}) {
        SCOPED_TRACE(path);
        FolderLock second;
        EXPECT_FALSE(second.tryLock(path, busy));
        EXPECT_TRUE(busy);
        EXPECT_FALSE(second.isHeld());
    }
    FolderLock other;
    EXPECT_FALSE(other.tryLock(dir.file("khác"), busy));
    EXPECT_FALSE(busy);
    EXPECT_TRUE(other.isHeld());
    // An advisory lock: the folder's files are written as ever.
    test::writeBytes(dir.file("kết quả/ZAVEZO10.E"), "dữ liệu");
    EXPECT_EQ(test::readBytes(dir.file("kết quả/ZAVEZO10.E")), "dữ liệu");

    FolderLock moved = std::move(first);
    EXPECT_FALSE(first.isHeld());
    FolderLock again;
    EXPECT_FALSE(again.tryLock(folder, busy));
    EXPECT_TRUE(busy);
    moved.release();
    EXPECT_FALSE(again.tryLock(folder, busy));
    EXPECT_FALSE(busy);
    EXPECT_TRUE(again.isHeld());
}

TEST(FolderLock, AMissingFolderOrAFileIsAnErrorNotBusy)
{
    ScratchFolder dir;
    test::writeBytes(dir.file("ZAVEZO10.E"), "x");
    for (const std::string& path : {dir.file("không có"), dir.file("ZAVEZO10.E")}) {
        SCOPED_TRACE(path);
        FolderLock lock;
        bool busy = true;
        EXPECT_TRUE(lock.tryLock(path, busy));
        EXPECT_FALSE(busy);
        EXPECT_FALSE(lock.isHeld());
    }
}

} // namespace
} // namespace qen::platform
