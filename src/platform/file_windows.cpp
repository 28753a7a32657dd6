/*
 * Reads, writes and syncs a file through a Win32 HANDLE kept as an integer in handle_, with kNone
 * for a closed file. As on POSIX, one object owns the handle, moves leave kNone behind, and open
 * drops a file still held. Read and write split large requests, because the system counts each
 * transfer in 32 bits, and go on until all is done, the end comes or a call fails. Seek and
 * truncate share the handle's one file position with them.
 */
#include "platform/file.h"

#include "platform/system_error_text.h"
#include "platform/wide_text.h"

#include <windows.h>

#include <algorithm>
#include <utility>

namespace qen::platform {

namespace {

HANDLE handleOf(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

// Also the value handle_ starts with in the class, so a File that was never opened counts as
// closed.
constexpr std::intptr_t kNone = -1; // INVALID_HANDLE_VALUE

// Windows wants times in 100 ns steps since 1601.
constexpr std::int64_t kEpochDifference = 116444736000000000LL;

} // namespace

File::~File()
{
    if (isOpen())
        ::CloseHandle(handleOf(handle_));
}

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, kNone))
{
}

File& File::operator=(File&& other) noexcept
{
    // A self-move must not close the handle it is about to keep.
    if (this != &other) {
        if (isOpen())
            ::CloseHandle(handleOf(handle_));
        handle_ = std::exchange(other.handle_, kNone);
    }
    return *this;
}

bool File::isOpen() const
{
    return handle_ != kNone;
}

std::error_code File::open(const std::string& path, Mode mode)
{
    // The result of this close is not reported; handle_ stays kNone if the open below fails.
    if (isOpen())
        ::CloseHandle(handleOf(std::exchange(handle_, kNone)));
    // The defaults suit writing, and each mode changes only what differs. TRUNCATE_EXISTING needs
    // GENERIC_WRITE, so Existing relies on the default access; it fails on a missing file, where
    // CREATE_ALWAYS makes one.
    DWORD access = GENERIC_WRITE;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
    case Mode::Read: access = GENERIC_READ; break;
    case Mode::CreateNew: disposition = CREATE_NEW; break;
    case Mode::Truncate: disposition = CREATE_ALWAYS; break;
    case Mode::Existing: disposition = TRUNCATE_EXISTING; break;
    }
    const HANDLE h = ::CreateFileW(wideText(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return lastSystemError();
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return {};
}

std::error_code File::status(FileStatus& out) const
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(handleOf(handle_), &info))
        return lastSystemError();
    // The attributes rule out folders and devices, the handle's type whatever is not on a disk.
    out.regular = (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0
                  && ::GetFileType(handleOf(handle_)) == FILE_TYPE_DISK;
    out.size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const std::int64_t ticks =
        static_cast<std::int64_t>((std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32)
                                  | info.ftLastWriteTime.dwLowDateTime);
    // Whole seconds only: 15000000 steps past the start of 1970 give 1.
    out.modified = static_cast<std::time_t>((ticks - kEpochDifference) / 10000000);
    return {};
}

std::error_code File::read(void* buffer, std::size_t capacity, std::size_t& got)
{
    got = 0;
    auto* p = static_cast<unsigned char*>(buffer);
    while (got < capacity) {
        // ReadFile counts in 32 bits.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(capacity - got, 1u << 30));
        DWORD n = 0;
        if (!::ReadFile(handleOf(handle_), p + got, want, &n, nullptr))
            return lastSystemError();
        // Success without any bytes is the end of the file, not an error.
        if (n == 0)
            break;
        got += n;
    }
    return {};
}

std::error_code File::write(const void* data, std::size_t size)
{
    auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        // At most 1 GiB a call, so that the count fits a DWORD: 2.5 GiB goes out as 1, 1 and 0.5.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD n = 0;
        if (!::WriteFile(handleOf(handle_), p, want, &n, nullptr))
            return lastSystemError();
        // A call that succeeds but takes nothing would keep the loop going forever, so it is
        // reported as a full device.
        if (n == 0)
            return std::make_error_code(std::errc::no_space_on_device);
        p += n;
        size -= n;
    }
    return {};
}

std::error_code File::seek(std::int64_t offset, Origin origin, std::uint64_t* position)
{
    const DWORD method = origin == Origin::Begin ? FILE_BEGIN : origin == Origin::Current ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER distance {};
    // Signed, so a negative offset goes back from Current or End; a target before the file's start
    // is an error.
    distance.QuadPart = offset;
    LARGE_INTEGER at {};
    if (!::SetFilePointerEx(handleOf(handle_), distance, &at, method))
        return lastSystemError();
    if (position != nullptr)
        *position = static_cast<std::uint64_t>(at.QuadPart);
    return {};
}

std::error_code File::truncate(std::uint64_t size)
{
    // SetEndOfFile cuts or extends at the file position, so the position is noted, moved to size
    // and put back after the cut.
    std::uint64_t position = 0;
    if (const std::error_code error = seek(0, Origin::Current, &position))
        return error;
    if (const std::error_code error = seek(static_cast<std::int64_t>(size), Origin::Begin))
        return error;
    if (!::SetEndOfFile(handleOf(handle_)))
        return lastSystemError();
    // ftruncate leaves the position where it was.
    return seek(static_cast<std::int64_t>(position), Origin::Begin);
}

std::error_code File::flush()
{
    // Needs a handle that may write: after Mode::Read this returns an error, where fsync would
    // accept the descriptor.
    if (!::FlushFileBuffers(handleOf(handle_)))
        return lastSystemError();
    return {};
}

std::error_code File::close()
{
    if (!isOpen())
        return {};
    // handle_ is cleared before the result is known, so the destructor does not close the handle a
    // second time after a failure.
    if (!::CloseHandle(handleOf(std::exchange(handle_, kNone))))
        return lastSystemError();
    return {};
}

// Windows takes the hint only when the file is opened; a file read once from
// start to end is read ahead well enough without it.
void File::adviseSequential() {}

} // namespace qen::platform
