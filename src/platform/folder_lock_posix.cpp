#include "platform/folder_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qen::platform {

std::error_code FolderLock::tryLock(const std::string& folder, bool& busy)
{
    busy = false;
    release();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {errno, std::system_category()};
    // The lock belongs to this open folder: another open of it, here or in
    // another process, conflicts; the kernel lets go when the process dies.
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        busy = error == EWOULDBLOCK;
        if (busy)
            return {};
        // Some network file systems take no locks at all.
        if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL)
            return std::make_error_code(std::errc::not_supported);
        return {error, std::system_category()};
    }
    handle_.reset(fd);
    return {};
}

} // namespace qen::platform
