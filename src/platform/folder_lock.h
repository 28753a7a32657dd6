#pragma once

#include "platform/file_identity.h"
#include "platform/unique_handle.h"

#include <string>
#include <system_error>

namespace qen::platform {

// The file in a locked folder that holds the lock.
inline constexpr const char* kFolderLockFileName = ".qen10lic-khoa";

// A lock on a folder that every user, session and machine reaching the folder
// sees: a file in it (kFolderLockFileName), held open and locked by this
// process until the object goes or the process ends, however it ends. While
// one is held, another attempt on the same folder (by any path, from this
// process or another, another login or another machine on the same share) is
// refused as busy. The folder's other files stay as free as before.
// POSIX: an open file description lock (F_OFD_SETLK), which network file
// systems pass on to the server and which also meets the record locks of
// other programs on the file (Wine's among them); Windows: the file opened
// with no sharing and locked (LockFileEx). The file goes when the lock is
// let go; one left by a killed process holds nothing and is taken over.
class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock() { release(); }
    FolderLock(FolderLock&& other) noexcept = default;
    FolderLock& operator=(FolderLock&& other) noexcept
    {
        if (this != &other) {
            release();
            handle_ = std::move(other.handle_);
            path_ = std::move(other.path_);
            held_ = other.held_;
        }
        return *this;
    }

    // Takes the lock on an existing folder (UTF-8 path). busy is set when
    // another holder has it; std::errc::not_supported where the folder's file
    // system takes no locks or no file can be made in it (read-only, or not
    // this user's to write in); the system's error otherwise.
    std::error_code tryLock(const std::string& folder, bool& busy);
    bool isHeld() const { return handle_.valid(); }
    // Held, and its file still where it was made: false once the folder has
    // gone (deleted, its device pulled out) or the file was taken away.
    bool inPlace() const;
    // Lets go, and removes the file while it is still this lock's.
    void release();

private:
    UniqueHandle handle_;
    std::string path_;
    FileIdentity held_;
};

} // namespace qen::platform
