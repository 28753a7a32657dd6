#include "platform/folder_lock.h"

#include "platform/wide_text.h"

#include <cstdio>

#include <windows.h>

namespace qen::platform {

namespace {

std::error_code lastError()
{
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

} // namespace

// A folder cannot be locked as a file can; a mutex named by the folder's
// identity (volume serial number and file index, the same by every path)
// stands for it. It lives while a handle to it does, and the system closes
// the handles of a process that dies.
std::error_code FolderLock::tryLock(const std::string& folder, bool& busy)
{
    busy = false;
    release();
    const HANDLE dir = ::CreateFileW(wideText(folder).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (dir == INVALID_HANDLE_VALUE)
        return lastError();
    BY_HANDLE_FILE_INFORMATION info {};
    const bool known = ::GetFileInformationByHandle(dir, &info) != 0;
    const std::error_code infoError = known ? std::error_code() : lastError();
    ::CloseHandle(dir);
    if (!known)
        return infoError;
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return {ERROR_DIRECTORY, std::system_category()};

    wchar_t name[96];
    std::swprintf(name, sizeof name / sizeof name[0], L"Local\\qen10lic-folder-%08lx-%08lx%08lx",
                  static_cast<unsigned long>(info.dwVolumeSerialNumber), static_cast<unsigned long>(info.nFileIndexHigh),
                  static_cast<unsigned long>(info.nFileIndexLow));
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name);
    if (!mutex)
        return lastError();
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        busy = true;
        return {};
    }
    handle_.reset(reinterpret_cast<UniqueHandle::Native>(mutex));
    return {};
}

} // namespace qen::platform
