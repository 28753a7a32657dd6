/*
 * Reads, writes and syncs a file through a POSIX descriptor kept in handle_, where a negative
 * value means closed. One object owns the descriptor: a move leaves -1 in the source, so it is not
 * closed twice. Read and write loop, because the system may move fewer bytes than asked or be
 * interrupted by a signal. They pass handle_ on unchecked, so a closed File gets the system's
 * bad-descriptor error.
 */
#include "platform/file.h"

#include "platform/system_error_text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace qen::platform {

namespace {

int fdOf(std::intptr_t handle)
{
    return static_cast<int>(handle);
}

} // namespace

File::~File()
{
    if (isOpen())
        ::close(fdOf(handle_));
}

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, -1))
{
}

File& File::operator=(File&& other) noexcept
{
    // Without this test a self-move would close the very file it is meant to keep.
    if (this != &other) {
        if (isOpen())
            ::close(fdOf(handle_));
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

bool File::isOpen() const
{
    return handle_ >= 0;
}

std::error_code File::open(const std::string& path, Mode mode)
{
    // The old file goes first, and the result of that close is not reported; handle_ stays -1 if
    // the open below fails.
    if (isOpen())
        ::close(fdOf(std::exchange(handle_, -1)));
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::CreateNew: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
    case Mode::Truncate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case Mode::Existing: flags |= O_WRONLY | O_TRUNC; break;
    }
    // The umask cuts 0666 down, and the mode counts only when O_CREAT makes the file.
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0)
        return lastSystemError();
    handle_ = fd;
    return {};
}

std::error_code File::status(FileStatus& out) const
{
    struct stat st {};
    if (::fstat(fdOf(handle_), &st) != 0)
        return lastSystemError();
    out.regular = S_ISREG(st.st_mode);
    out.size = static_cast<std::uint64_t>(st.st_size);
    out.modified = st.st_mtime;
    return {};
}

// On an error, got still tells how many bytes arrived before it.
std::error_code File::read(void* buffer, std::size_t capacity, std::size_t& got)
{
    got = 0;
    auto* p = static_cast<unsigned char*>(buffer);
    while (got < capacity) {
        const ssize_t n = ::read(fdOf(handle_), p + got, capacity - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return lastSystemError();
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return {};
}

std::error_code File::write(const void* data, std::size_t size)
{
    auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fdOf(handle_), p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return lastSystemError();
        }
        // A short write goes on where it stopped: if 4 of 10 bytes were taken, 6 are left.
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

std::error_code File::seek(std::int64_t offset, Origin origin, std::uint64_t* position)
{
    const int whence = origin == Origin::Begin ? SEEK_SET : origin == Origin::Current ? SEEK_CUR : SEEK_END;
    const off_t at = ::lseek(fdOf(handle_), static_cast<off_t>(offset), whence);
    if (at < 0)
        return lastSystemError();
    if (position != nullptr)
        *position = static_cast<std::uint64_t>(at);
    return {};
}

std::error_code File::truncate(std::uint64_t size)
{
    if (::ftruncate(fdOf(handle_), static_cast<off_t>(size)) != 0)
        return lastSystemError();
    return {};
}

std::error_code File::flush()
{
    while (::fsync(fdOf(handle_)) != 0)
        if (errno != EINTR)
            return lastSystemError();
    return {};
}

std::error_code File::close()
{
    if (!isOpen())
        return {};
    // handle_ is cleared before the result is known, so a failed close is not repeated on a number
    // the system may have given to another file.
    if (::close(fdOf(std::exchange(handle_, -1))) != 0)
        return lastSystemError();
    return {};
}

void File::adviseSequential()
{
    ::posix_fadvise(fdOf(handle_), 0, 0, POSIX_FADV_SEQUENTIAL);
}

} // namespace qen::platform
