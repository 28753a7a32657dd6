/*
 * Works on files and folders by path, through POSIX and Linux calls that share no state here. The
 * flush functions open the path anew, since fsync covers a file's data whichever descriptor wrote
 * them, and they tell the flush observer only after success. For a replaced file to survive a
 * power loss, its data are flushed first, then replaceFile gives it the name, then flushFolder
 * settles that name, because rename alone does not wait for the device.
 */
#include "platform/file_system.h"

#include "platform/file.h"
#include "platform/flush_observer.h"
#include "platform/system_error_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qen::platform {

// Missing stands for a failed stat of whatever cause, a folder above that may not be searched
// included.
PathKind pathKind(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return PathKind::Missing;
    if (S_ISREG(st.st_mode))
        return PathKind::Regular;
    if (S_ISDIR(st.st_mode))
        return PathKind::Folder;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return PathKind::Device;
    if (S_ISFIFO(st.st_mode))
        return PathKind::Pipe;
    if (S_ISSOCK(st.st_mode))
        return PathKind::Socket;
    return PathKind::Other;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // The root keeps its slash: "/a" gives "/", "/a/b" gives "/a", and "a/" gives "a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::error_code pathStatus(const std::string& path, FileStatus& out)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return lastSystemError();
    out.regular = S_ISREG(st.st_mode);
    out.size = static_cast<std::uint64_t>(st.st_size);
    out.modified = st.st_mtime;
    return {};
}

std::error_code flushFile(const std::string& path)
{
    File file;
    if (const std::error_code error = file.open(path, File::Mode::Read))
        return error;
    if (const std::error_code error = file.flush())
        return error;
    notifyFlushed(Flushed::File, path);
    return {};
}

// With an empty progress, a file of at most one piece or a failing first sync_file_range, the loop
// is skipped: fsync does all the work and progress is not called.
std::error_code flushFile(const std::string& path,
                          const std::function<void(std::int64_t done, std::int64_t total)>& progress)
{
    File file;
    if (const std::error_code error = file.open(path, File::Mode::Read))
        return error;
    const int fd = static_cast<int>(file.nativeHandle());
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return lastSystemError();
    // Pieces of 16 MiB: a file of 40 MiB reports 16, 32 and then 40 MiB.
    constexpr off_t kPiece = off_t(16) << 20;
    if (progress && st.st_size > kPiece && ::sync_file_range(fd, 0, st.st_size, SYNC_FILE_RANGE_WRITE) == 0) {
        for (off_t end = 0; end < st.st_size;) {
            const off_t begin = end;
            end = std::min<off_t>(end + kPiece, st.st_size);
            if (::sync_file_range(fd, begin, end - begin,
                                  SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER)
                != 0)
                break; // the flush below still says whether it all got there
            progress(end, st.st_size);
        }
    }
    // Needed after the loop as well, since sync_file_range writes out neither the file's metadata
    // nor the device's own cache.
    if (const std::error_code error = file.flush())
        return error;
    notifyFlushed(Flushed::File, path);
    return {};
}

// A length of 0 reaches to the end of the file. The descriptor can be closed at once, as the pages
// stay on their way without it.
void startWriteback(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return; // the flush that follows says what is wrong
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
}

std::error_code flushFolder(const std::string& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return lastSystemError();
    std::error_code error;
    // An interrupted fsync is tried again. EINVAL and ENOTSUP leave error empty, so they count as
    // success and the observer is told.
    while (::fsync(fd) != 0) {
        // Some file systems cannot flush a folder at all; they keep its names otherwise.
        if (errno == EINVAL || errno == ENOTSUP)
            break;
        if (errno != EINTR) {
            // Taken before close, which may change errno.
            error = lastSystemError();
            break;
        }
    }
    ::close(fd);
    if (!error)
        notifyFlushed(Flushed::Folder, folder.empty() ? "." : folder);
    return error;
}

std::error_code replaceFile(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return lastSystemError();
    return {};
}

std::error_code removeFile(const std::string& path)
{
    if (::unlink(path.c_str()) != 0)
        return lastSystemError();
    return {};
}

std::error_code makeFolders(const std::string& path)
{
    // Each folder from the top down, so that the error is about the first that is missing.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        // "/a/b" gives "/a", then "/a/b": the search starts at 1 to pass the root's slash, and
        // npos makes the last part the whole path.
        const std::string part = path.substr(0, end);
        if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return lastSystemError();
        if (end == std::string::npos)
            break;
    }
    // mkdir answers EEXIST for a file of that name too, so what stands there now has to be
    // checked.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return lastSystemError();
    return S_ISDIR(st.st_mode) ? std::error_code() : std::make_error_code(std::errc::not_a_directory);
}

std::error_code renameNoReplace(const std::string& from, const std::string& to)
{
    // The kernel checks and renames in one step, so a file that another process makes at the last
    // moment is not replaced.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        return lastSystemError();
    return {};
}

} // namespace qen::platform
