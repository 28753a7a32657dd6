#include "platform/folder_lock.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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

    // Held in a file of the folder, which goes when its holder lets go.
    const std::string lockFile = dir.file(std::string("kết quả/") + kFolderLockFileName);
    EXPECT_TRUE(std::filesystem::exists(test::fsPath(lockFile)));
    EXPECT_TRUE(first.inPlace());

    FolderLock moved = std::move(first);
    EXPECT_FALSE(first.isHeld());
    FolderLock again;
    EXPECT_FALSE(again.tryLock(folder, busy));
    EXPECT_TRUE(busy);
    moved.release();
    EXPECT_FALSE(std::filesystem::exists(test::fsPath(lockFile)));
    EXPECT_FALSE(again.tryLock(folder, busy));
    EXPECT_FALSE(busy);
    EXPECT_TRUE(again.isHeld());
    EXPECT_TRUE(std::filesystem::exists(test::fsPath(lockFile))) << "the new holder's";
    again.release();
    other.release();
    EXPECT_FALSE(std::filesystem::exists(test::fsPath(lockFile)));
}

// A lock file left behind by a holder that died holds nothing; a folder that
// goes from under its lock is no longer in place.
TEST(FolderLock, ALeftLockFileIsTakenOverAndAGoneFolderIsNoticed)
{
    ScratchFolder dir;
    const std::string folder = dir.file("kết quả");
    std::filesystem::create_directory(test::fsPath(folder));
    test::writeBytes(folder + '/' + kFolderLockFileName, "");
    FolderLock lock;
    bool busy = true;
    ASSERT_FALSE(lock.tryLock(folder, busy));
    EXPECT_FALSE(busy);
    EXPECT_TRUE(lock.inPlace());
#ifndef _WIN32 // Windows keeps a folder with an open file in it
    std::filesystem::remove_all(test::fsPath(folder));
    EXPECT_FALSE(lock.inPlace());
    std::filesystem::create_directory(test::fsPath(folder));
    test::writeBytes(folder + '/' + kFolderLockFileName, "");
    EXPECT_FALSE(lock.inPlace()) << "a new folder by the same name is not the one locked";
    lock.release();
    EXPECT_TRUE(std::filesystem::exists(test::fsPath(folder + '/' + kFolderLockFileName))) << "not ours to remove";
#endif
}

#ifndef _WIN32
// Another process's record lock on the file, as a program on another machine
// takes it through the share or Wine's server takes it for a Windows program,
// keeps the folder busy; and this lock is a record lock others can see.
TEST(FolderLock, OtherProcessesRecordLocksMeetIt)
{
    ScratchFolder dir;
    const std::string folder = dir.file("kết quả");
    std::filesystem::create_directory(test::fsPath(folder));
    const std::string lockFile = folder + '/' + kFolderLockFileName;

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT, 0666);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(ok, 'y');
    FolderLock lock;
    bool busy = false;
    EXPECT_FALSE(lock.tryLock(folder, busy));
    EXPECT_TRUE(busy);
    EXPECT_FALSE(lock.isHeld());
    // The holder killed: its lock goes with it.
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    ASSERT_FALSE(lock.tryLock(folder, busy));
    EXPECT_FALSE(busy);
    ASSERT_TRUE(lock.isHeld());

    const int fd = ::open(lockFile.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_OFD_GETLK, &probe), 0);
    EXPECT_EQ(probe.l_type, F_WRLCK) << "no record lock to see on the file";
    ::close(fd);
}
#endif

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
