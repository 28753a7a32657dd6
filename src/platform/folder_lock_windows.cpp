#include "platform/folder_lock.h"

#include "platform/wide_text.h"

#include <windows.h>

namespace qen::platform {

namespace {

std::error_code lastError()
{
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

HANDLE native(const UniqueHandle& handle)
{
    return reinterpret_cast<HANDLE>(handle.get());
}

std::optional<FileIdentity> identityOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(file, &info))
        return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

} // namespace

// No sharing keeps out every other opener the system enforces it for (other
// sessions, other machines through the file server); the byte lock keeps out
// those it does not (Wine's other prefixes, which meet on the host's locks).
std::error_code FolderLock::tryLock(const std::string& folder, bool& busy)
{
    busy = false;
    release();
    const DWORD attributes = ::GetFileAttributesW(wideText(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastError();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {ERROR_DIRECTORY, std::system_category()};
    std::string path = folder;
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    path += kFolderLockFileName;
    const std::wstring wide = wideText(path);
    // A holder letting go marks its file for removal; until its handle has
    // closed, opening the name is refused as access denied for a moment. A
    // scanner looking at the file a moment holds it too: a sharing violation
    // that lasts is a holder.
    for (int attempt = 0;; ++attempt) {
        const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if ((error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) && attempt < 10) {
                ::Sleep(20);
                continue;
            }
            if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
                busy = true;
                return {};
            }
            // No file can be made there, by this user or (write-protected)
            // anyone: nothing to hold it with, as for a share without locks.
            if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT)
                return std::make_error_code(std::errc::not_supported);
            return {static_cast<int>(error), std::system_category()};
        }
        UniqueHandle owned(reinterpret_cast<UniqueHandle::Native>(file));
        OVERLAPPED at {};
        if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
                busy = true;
                return {};
            }
            if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION)
                return std::make_error_code(std::errc::not_supported);
            return {static_cast<int>(error), std::system_category()};
        }
        const std::optional<FileIdentity> identity = identityOf(file);
        if (!identity)
            return lastError();
        handle_ = std::move(owned);
        path_ = path;
        held_ = *identity;
        return {};
    }
}

bool FolderLock::inPlace() const
{
    if (!handle_.valid())
        return false;
    // The name looked up afresh: a folder deleted or a stick pulled out
    // leaves the handle but not the file.
    const HANDLE there = ::CreateFileW(wideText(path_).c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (there == INVALID_HANDLE_VALUE)
        // Not even attributes may be read of a file open without sharing on
        // some servers: what the held handle says then stands.
        return ::GetLastError() == ERROR_SHARING_VIOLATION && identityOf(native(handle_)) == held_;
    const std::optional<FileIdentity> identity = identityOf(there);
    ::CloseHandle(there);
    return identity == held_;
}

void FolderLock::release()
{
    if (!handle_.valid())
        return;
    // Removed when the handle closes, while no one else can have it open.
    FILE_DISPOSITION_INFO gone {};
    gone.DeleteFile = TRUE;
    ::SetFileInformationByHandle(native(handle_), FileDispositionInfo, &gone, sizeof gone);
    handle_.reset();
    path_.clear();
}

} // namespace qen::platform
