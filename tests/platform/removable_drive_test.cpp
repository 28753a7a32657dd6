#include "platform/removable_drive.h"
#include "platform/removable_drive_posix.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace qen::platform {
namespace {

namespace fs = std::filesystem;

void writeText(const fs::path& path, const char* text)
{
    // The stream is a temporary, so the file is closed, and its text written out, when this
    // statement ends.
    std::ofstream(path, std::ios::binary) << text;
}

// Lays out a fake sysfs in which the temporary folder's own device number leads to a disk.
TEST(RemovableDrive, FollowsTheDeviceToItsDisk)
{
    const struct {
        const char* label;
        bool partition;
        const char* removable; // nullptr: no such file
        bool linked;           // dev/block entry present
        bool expected;
    } cases[] = {
        {"partition of a removable disk", true, "1\n", true, true},
        {"removable disk itself", false, "1\n", true, true},
        {"fixed disk", true, "0\n", true, false},
        {"no removable flag", false, nullptr, true, false},
        {"not a block device", false, "1\n", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        test::ScratchFolder sys;
        struct stat st {};
        ASSERT_EQ(::stat(sys.path().c_str(), &st), 0);

        const fs::path disk = fs::path(sys.path()) / "devices/pci0/block/sdz";
        // A partition's folder lies inside its disk's, and the removable flag is written for the
        // disk only, so for sdz1 it has to be found one level up.
        const fs::path device = c.partition ? disk / "sdz1" : disk;
        fs::create_directories(device);
        if (c.partition)
            writeText(device / "partition", "1\n");
        if (c.removable != nullptr)
            writeText(disk / "removable", c.removable);
        fs::create_directories(fs::path(sys.path()) / "dev/block");
        if (c.linked) {
            const fs::path link = fs::path(sys.path()) / "dev/block"
                                  / (std::to_string(major(st.st_dev)) + ':' + std::to_string(minor(st.st_dev)));
            // A relative link is resolved from its own folder, dev/block, so it first climbs two
            // levels. Device 8:1 on a partition would give dev/block/8:1 leading to
            // ../../devices/pci0/block/sdz/sdz1.
            fs::create_directory_symlink(fs::path("../..") / fs::relative(device, sys.path()), link);
        }
        EXPECT_EQ(isOnRemovableDriveUnder(sys.path(), sys.path()), c.expected);
    }
}

TEST(RemovableDrive, MissingFolderIsNotRemovable)
{
    // A path that cannot be looked up answers false and does not throw.
    EXPECT_FALSE(isOnRemovableDrive("/không/có/thư mục này"));
}

} // namespace
} // namespace qen::platform
