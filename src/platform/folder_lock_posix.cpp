#include "platform/folder_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qen::platform {

namespace {

std::error_code lastError()
{
    return {errno, std::system_category()};
}

FileIdentity identityOf(const struct stat& st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Whether the system says the file's locks cannot be had at all.
bool noLocksHere(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

} // namespace

std::error_code FolderLock::tryLock(const std::string& folder, bool& busy)
{
    busy = false;
    release();
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0)
        return lastError();
    if (!S_ISDIR(dir.st_mode))
        return std::make_error_code(std::errc::not_a_directory);
    const std::string path = folder + '/' + kFolderLockFileName;
    // A holder letting go removes the file: a lock got on a file that is no
    // longer the one at the path is tried again on the new one.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd;
        do
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            // No file can be made there, by this user or (read-only) anyone:
            // nothing to hold it with, as for a share that takes no locks.
            if (errno == EROFS || errno == EACCES)
                return std::make_error_code(std::errc::not_supported);
            return lastError();
        }
        UniqueHandle file(fd);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET; // the whole file, however long
        int rc;
        do
            rc = ::fcntl(fd, F_OFD_SETLK, &lock);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            const int error = errno;
            if (error == EAGAIN || error == EACCES) {
                busy = true;
                return {};
            }
            if (noLocksHere(error))
                return std::make_error_code(std::errc::not_supported);
            return {error, std::system_category()};
        }
        struct stat mine {};
        struct stat there {};
        if (::fstat(fd, &mine) != 0)
            return lastError();
        if (::lstat(path.c_str(), &there) != 0 || identityOf(mine) != identityOf(there))
            continue;
        handle_ = std::move(file);
        path_ = path;
        held_ = identityOf(mine);
        return {};
    }
    busy = true; // others take and let go of it all the while
    return {};
}

bool FolderLock::inPlace() const
{
    struct stat there {};
    return handle_.valid() && ::lstat(path_.c_str(), &there) == 0 && identityOf(there) == held_;
}

void FolderLock::release()
{
    if (!handle_.valid())
        return;
    // Removed while still locked, so no one else holds this file meanwhile.
    if (inPlace())
        ::unlink(path_.c_str());
    handle_.reset();
    path_.clear();
}

} // namespace qen::platform
