/*
 * Works on files and folders by path, turning UTF-8 paths into UTF-16 for the Win32 calls.
 * Durability is shared out differently than on POSIX: flushFile puts data on the device, while a
 * write-through move settles the name itself, which leaves flushFolder with only a check and a
 * word to the observer. The data still have to be flushed before replaceFile, because a rename
 * within a volume moves the name and not the data.
 */
#include "platform/file_system.h"

#include "platform/flush_observer.h"
#include "platform/system_error_text.h"
#include "platform/wide_text.h"

#include <windows.h>

namespace qen::platform {

PathKind pathKind(const std::string& path)
{
    // Asking for no access and sharing everything lets a file that is in use elsewhere be looked
    // at; backup semantics let a folder be opened.
    const HANDLE h = ::CreateFileW(wideText(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A path that cannot be opened may still exist: if its attributes can be read it is Other, not
    // Missing.
    if (h == INVALID_HANDLE_VALUE)
        return ::GetFileAttributesW(wideText(path).c_str()) == INVALID_FILE_ATTRIBUTES ? PathKind::Missing
                                                                                        : PathKind::Other;
    PathKind kind = PathKind::Other;
    BY_HANDLE_FILE_INFORMATION info {};
    switch (::GetFileType(h)) {
    case FILE_TYPE_DISK:
        // Folders and files both come as disk handles, so the attribute tells them apart; if the
        // query fails, kind stays Other.
        if (::GetFileInformationByHandle(h, &info))
            kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::Regular;
        break;
    case FILE_TYPE_CHAR: kind = PathKind::Device; break;
    case FILE_TYPE_PIPE: kind = PathKind::Pipe; break;
    default: break;
    }
    ::CloseHandle(h);
    return kind;
}

// Either slash counts, the last one wins: "a/b\\c" gives "a/b". Without a slash, "C:x" gives "C:",
// the drive's current folder, and "x" gives ".".
std::string folderOf(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos)
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
    // "C:\\x" and "\\x" keep their root.
    if (cut == 0 || (cut == 2 && path[1] == ':'))
        return path.substr(0, cut + 1);
    return path.substr(0, cut);
}

std::error_code pathStatus(const std::string& path, FileStatus& out)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!::GetFileAttributesExW(wideText(path).c_str(), GetFileExInfoStandard, &data))
        return lastSystemError();
    out.regular = (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    // The high half is widened before the shift, which would otherwise lose it: 1 high and 5 low
    // give 4294967301.
    out.size = (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // 100 ns steps since 1601.
    const std::int64_t ticks = static_cast<std::int64_t>(
        (std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime);
    // The constant is the start of 1970 in those steps: ticks of 116444736010000000 leave
    // 10000000, which is 1 second.
    out.modified = static_cast<std::time_t>((ticks - 116444736000000000LL) / 10000000);
    return {};
}

// Leaves the work to the overload without progress, which also tells the observer. The size is
// read before the flush and passed as both done and total, and progress is called only after
// success.
std::error_code flushFile(const std::string& path,
                          const std::function<void(std::int64_t done, std::int64_t total)>& progress)
{
    FileStatus status;
    if (const std::error_code error = pathStatus(path, status))
        return error;
    if (const std::error_code error = flushFile(path))
        return error;
    if (progress)
        progress(static_cast<std::int64_t>(status.size), static_cast<std::int64_t>(status.size));
    return {};
}

std::error_code flushFile(const std::string& path)
{
    // FlushFileBuffers wants a handle that may write; nothing is written through it.
    const HANDLE h = ::CreateFileW(wideText(path).c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return lastSystemError();
    std::error_code error;
    // The error is taken before CloseHandle can change the last error, and the handle is closed on
    // both paths.
    if (!::FlushFileBuffers(h))
        error = lastSystemError();
    ::CloseHandle(h);
    if (!error)
        notifyFlushed(Flushed::File, path);
    return error;
}

// No call flushes a folder's names on Windows: FlushFileBuffers needs a handle
// opened for writing, which a folder cannot be, and NTFS writes its names
// through its own journal. A name that must be on the device is made with
// MOVEFILE_WRITE_THROUGH (replaceFile, the copy), which returns only then.
void startWriteback(const std::string&) {}

// Succeeds for any folder whose attributes can be read. A missing one gives the system's error, a
// file gives not_a_directory, and an empty name means the current folder.
std::error_code flushFolder(const std::string& folder)
{
    const std::wstring wide = wideText(folder.empty() ? "." : folder);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastSystemError();
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return std::make_error_code(std::errc::not_a_directory);
    notifyFlushed(Flushed::Folder, folder.empty() ? "." : folder);
    return {};
}

std::error_code replaceFile(const std::string& from, const std::string& to)
{
    // Without MOVEFILE_COPY_ALLOWED, moving a file to another volume fails instead of turning into
    // a copy, much as rename does.
    if (!::MoveFileExW(wideText(from).c_str(), wideText(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return lastSystemError();
    return {};
}

std::error_code removeFile(const std::string& path)
{
    if (!::DeleteFileW(wideText(path).c_str()))
        return lastSystemError();
    return {};
}

std::error_code makeFolders(const std::string& path)
{
    // Each folder from the top down, past the drive or share it starts with.
    const std::wstring wide = wideText(path);
    for (std::size_t end = wide.find_first_of(L"\\/", 1);; end = wide.find_first_of(L"\\/", end + 1)) {
        const std::wstring part = wide.substr(0, end);
        // "C:\\a\\b" gives "C:", skipped for its colon, then "C:\\a" and "C:\\a\\b". A folder that
        // exists or refuses access does not stop the loop, since the parts below it may still be
        // made.
        if (!part.empty() && part.back() != L':' && !::CreateDirectoryW(part.c_str(), nullptr)
            && ::GetLastError() != ERROR_ALREADY_EXISTS && ::GetLastError() != ERROR_ACCESS_DENIED)
            return lastSystemError();
        if (end == std::wstring::npos)
            break;
    }
    // Settles what the loop let pass: a file that has the name, or a folder that was refused and
    // is not there.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastSystemError();
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? std::error_code()
                                                   : std::make_error_code(std::errc::not_a_directory);
}

std::error_code renameNoReplace(const std::string& from, const std::string& to)
{
    if (!::MoveFileExW(wideText(from).c_str(), wideText(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
        const std::error_code error = lastSystemError();
        const DWORD code = static_cast<DWORD>(error.value());
        // Two system codes say that the name is taken; both become errc::file_exists, so callers
        // have one value to test. Other errors pass through as they are.
        return code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS
            ? std::make_error_code(std::errc::file_exists)
            : error;
    }
    return {};
}

} // namespace qen::platform
