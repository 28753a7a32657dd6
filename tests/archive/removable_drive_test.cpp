/*
 * Tests isOnRemovableDrive against a small imitation of sysfs built in a temporary folder, so the
 * result does not depend on the machine's real disks. The folder serves both as the place asked
 * about and as the sysfs root, and its real device number names the link to follow.
 */
#include "removable_drive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace qen {
namespace {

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
        QTemporaryDir sys;
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(sys.path()).constData(), &st), 0);

        const QString disk = sys.filePath(QStringLiteral("devices/pci0/block/sdz"));
        const QString device = c.partition ? disk + QStringLiteral("/sdz1") : disk;
        ASSERT_TRUE(QDir().mkpath(device));
        // A partition lies in a folder below its disk and has a file named partition. The
        // removable flag is written to the disk's folder in both layouts, so for a partition the
        // answer has to come from the parent.
        if (c.partition) {
            QFile f(device + QStringLiteral("/partition"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("1\n");
        }
        if (c.removable != nullptr) {
            QFile f(disk + QStringLiteral("/removable"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.removable);
        }
        ASSERT_TRUE(QDir().mkpath(sys.filePath(QStringLiteral("dev/block"))));
        if (c.linked) {
            // The link is named major:minor as in sysfs. Its target is relative: the two steps up
            // lead from dev/block back to the root of the imitation.
            const QString link = sys.filePath(QStringLiteral("dev/block/%1:%2").arg(major(st.st_dev)).arg(minor(st.st_dev)));
            ASSERT_TRUE(QFile::link(QStringLiteral("../../") + QDir(sys.path()).relativeFilePath(device), link));
        }
        EXPECT_EQ(isOnRemovableDrive(sys.path(), sys.path()), c.expected);
    }
}

TEST(RemovableDrive, MissingFolderIsNotRemovable)
{
    EXPECT_FALSE(isOnRemovableDrive(QStringLiteral("/không/có/thư mục này")));
}

} // namespace
} // namespace qen
