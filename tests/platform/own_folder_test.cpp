#include "platform/own_folder.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace qen::platform {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;

// Every name below `folder` with its bytes ("/" for a folder), links not followed.
std::map<std::string, std::string> contentsOf(const std::string& folder)
{
    std::map<std::string, std::string> out;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(test::fsPath(folder))) {
        const std::string rel = test::utf8Path(fs::relative(e.path(), test::fsPath(folder)));
        out[rel] = e.is_symlink() ? "->" + test::utf8Path(fs::read_symlink(e.path()))
                   : e.is_directory() ? std::string("/")
                                      : test::readBytes(test::utf8Path(e.path()));
    }
    return out;
}

// An operator's folder that a link may lead to.
std::string makeTarget(const ScratchFolder& dir)
{
    const std::string target = dir.file("của người dùng");
    fs::create_directories(test::fsPath(target + "/thư mục con"));
    test::writeBytes(target + "/ghi chú.txt", "ghi chú của người dùng");
    test::writeBytes(target + "/QEN10LIC.ZIP", std::string(4096, 'z'));
    test::writeBytes(target + "/thư mục con/ZAVEZO10.E", "dữ liệu");
    return target;
}

bool linkTo(const std::string& target, const std::string& at, bool folder = true)
{
    std::error_code e;
    if (folder)
        fs::create_directory_symlink(test::fsPath(target), test::fsPath(at), e);
    else
        fs::create_symlink(test::fsPath(target), test::fsPath(at), e);
    return !e;
}

// A link where a folder of ours is expected is left as it is, and so is
// all it leads to, whichever call meets it.
TEST(OwnFolder, LinkAtTheNameIsLeftAloneAndSoIsItsTarget)
{
    ScratchFolder dir;
    const std::string target = makeTarget(dir);
    const auto before = contentsOf(target);
    const std::string name = dir.file(".qen10lic-tam");
    if (!linkTo(target, name))
        GTEST_SKIP() << "no symbolic links here";

    const std::error_code removed = removeOwnFolder(name);
    EXPECT_TRUE(notOwnFolder(removed)) << removed.message();
    OwnFolder opened;
    EXPECT_TRUE(notOwnFolder(openOwnFolder(name, opened)));
    OwnFolder parent;
    ASSERT_FALSE(openOwnFolder(dir.path(), parent));
    EXPECT_TRUE(notOwnFolder(removeOwnFolderIn(parent, ".qen10lic-tam")));
    OwnFolder made;
    EXPECT_EQ(makeOwnFolderIn(parent, ".qen10lic-tam", made), std::errc::file_exists);

    EXPECT_TRUE(fs::is_symlink(test::fsPath(name)));
    EXPECT_EQ(contentsOf(target), before);
}

// Inside a folder of ours, links go as links: files and folders they lead
// to stay. The rest goes to any depth.
TEST(OwnFolder, RemovesLinksInsideAsLinksAndEverythingElse)
{
    ScratchFolder dir;
    const std::string target = makeTarget(dir);
    const auto before = contentsOf(target);
    OwnFolder parent;
    ASSERT_FALSE(openOwnFolder(dir.path(), parent));
    OwnFolder scratch;
    ASSERT_FALSE(makeOwnFolderIn(parent, ".qen10lic-tam", scratch));
    OwnFolder staging;
    ASSERT_FALSE(makeOwnFolderIn(scratch, "5", staging));
    test::writeBytes(staging.path() + "/ZAVEZO10.E", "bản sao");
    fs::create_directories(test::fsPath(scratch.path() + "/chung/sâu/hơn"));
    test::writeBytes(scratch.path() + "/chung/sâu/hơn/ZAVEZO.BK", "sao lưu");
    const bool links = linkTo(target, staging.path() + "/thư mục") && linkTo(target + "/ghi chú.txt",
                                                                              staging.path() + "/ghi chú", false);

    EXPECT_FALSE(emptyOwnFolder(staging));
    EXPECT_TRUE(fs::is_empty(test::fsPath(staging.path())));
    EXPECT_FALSE(removeHeldFolderIn(scratch, staging));
    EXPECT_FALSE(staging.valid());
    EXPECT_FALSE(fs::exists(test::fsPath(scratch.path() + "/5")));
    const std::string scratchPath = scratch.path();
    scratch = {}; // on Windows a held folder is removed only through its own handle
    EXPECT_FALSE(removeOwnFolder(scratchPath));
    EXPECT_FALSE(fs::exists(test::fsPath(scratchPath)));
    EXPECT_FALSE(removeOwnFolder(scratchPath)) << "a name that is not there is no error";
    if (links) {
        EXPECT_EQ(contentsOf(target), before);
    }
}

// The folder held is the one emptied, whatever the name leads to meanwhile:
// a link swapped in at its name takes nothing with it.
TEST(OwnFolder, AFolderSwappedForALinkIsEmptiedThroughItsHandle)
{
    ScratchFolder dir;
    const std::string target = makeTarget(dir);
    const auto before = contentsOf(target);
    OwnFolder parent;
    ASSERT_FALSE(openOwnFolder(dir.path(), parent));
    OwnFolder staging;
    ASSERT_FALSE(makeOwnFolderIn(parent, "5", staging));
    test::writeBytes(staging.path() + "/ZAVEZO10.E", "bản sao");
    std::error_code moved;
    fs::rename(test::fsPath(staging.path()), test::fsPath(dir.file("đã chuyển")), moved);
    if (moved)
        GTEST_SKIP() << "a held folder cannot be renamed here (Windows keeps it in place)";
    ASSERT_TRUE(linkTo(target, dir.file("5")));

    EXPECT_FALSE(emptyOwnFolder(staging));
    EXPECT_TRUE(fs::is_empty(test::fsPath(dir.file("đã chuyển"))));
    EXPECT_TRUE(notOwnFolder(removeOwnFolderIn(parent, "5")));
    EXPECT_EQ(contentsOf(target), before);
}

TEST(OwnFolder, AFileAtTheNameIsNoFolderOfOurs)
{
    ScratchFolder dir;
    test::writeBytes(dir.file("tệp"), "x");
    OwnFolder opened;
    EXPECT_EQ(openOwnFolder(dir.file("tệp"), opened), std::errc::not_a_directory);
    EXPECT_TRUE(notOwnFolder(removeOwnFolder(dir.file("tệp"))));
    EXPECT_EQ(test::readBytes(dir.file("tệp")), "x");
}

} // namespace
} // namespace qen::platform
