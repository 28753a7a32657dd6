#include "platform/own_folder.h"

#include "platform/wide_text.h"

#include <windows.h>

#include <string>
#include <vector>

namespace qen::platform {

namespace {

std::error_code lastError()
{
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

std::wstring joined(const std::wstring& folder, const std::wstring& name)
{
    return folder.empty() || folder.back() == L'\\' || folder.back() == L'/' ? folder + name : folder + L'\\' + name;
}

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    return {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// Never through a reparse point (a symbolic link or a junction), shared for
// reading and writing but not for deleting: while held, nobody renames or
// replaces it.
std::error_code openFolder(const std::wstring& path, const std::string& utf8, OwnFolder& folder)
{
    const HANDLE h = ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return lastError();
    UniqueHandle handle(reinterpret_cast<UniqueHandle::Native>(h));
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(h, &info))
        return lastError();
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::make_error_code(std::errc::not_a_directory);
    folder = OwnFolder(std::move(handle), identityOf(info), utf8);
    return {};
}

bool missing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The held folder, emptied, let go of and opened again to be deleted by that
// handle: only when its name still leads to it, and to no reparse point.
std::error_code deleteFolder(OwnFolder& folder)
{
    const std::wstring path = wideText(folder.path());
    const FileIdentity id = folder.identity();
    folder = {};
    const HANDLE h = ::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return lastError();
    const UniqueHandle handle(reinterpret_cast<UniqueHandle::Native>(h));
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(h, &info))
        return lastError();
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(identityOf(info) == id))
        return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    FILE_DISPOSITION_INFO disposition {};
    disposition.DeleteFile = TRUE;
    if (!::SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition))
        return lastError();
    return {};
}

std::error_code emptyPath(const std::wstring& path, int depth)
{
    if (depth > 64)
        return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    struct Entry {
        std::wstring name;
        DWORD attributes;
    };
    std::vector<Entry> entries;
    WIN32_FIND_DATAW found {};
    const HANDLE search = ::FindFirstFileExW(joined(path, L"*").c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return missing(::GetLastError()) ? std::error_code() : lastError();
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            entries.push_back({name, found.dwFileAttributes});
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);

    std::error_code first;
    const auto note = [&first](BOOL ok) {
        if (!ok && !missing(::GetLastError()) && !first)
            first = lastError();
    };
    for (const Entry& e : entries) {
        const std::wstring child = joined(path, e.name);
        if (e.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            // The link itself goes; what it leads to stays.
            note(e.attributes & FILE_ATTRIBUTE_DIRECTORY ? ::RemoveDirectoryW(child.c_str())
                                                         : ::DeleteFileW(child.c_str()));
            continue;
        }
        if (e.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            OwnFolder inner;
            if (const std::error_code error = openFolder(child, utf8Text(child), inner)) {
                if (!first)
                    first = error;
                continue;
            }
            if (const std::error_code error = emptyPath(child, depth + 1); error && !first)
                first = error;
            if (const std::error_code error = deleteFolder(inner); error && !first)
                first = error;
            continue;
        }
        if (e.attributes & FILE_ATTRIBUTE_READONLY)
            ::SetFileAttributesW(child.c_str(), e.attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        note(::DeleteFileW(child.c_str()));
    }
    return first;
}

std::error_code removePath(const std::wstring& path, const std::string& utf8, const FileIdentity* expected)
{
    OwnFolder folder;
    if (const std::error_code e = openFolder(path, utf8, folder))
        return missing(static_cast<DWORD>(e.value())) && e.category() == std::system_category() ? std::error_code() : e;
    if (expected && !(folder.identity() == *expected))
        return std::make_error_code(std::errc::permission_denied);
    if (const std::error_code e = emptyPath(path, 0))
        return e;
    return deleteFolder(folder); // gone when the handle closes
}

} // namespace

std::string OwnFolder::pinnedPath() const
{
    return {};
}

bool notOwnFolder(const std::error_code& error)
{
    return error == std::errc::too_many_symbolic_link_levels || error == std::errc::not_a_directory
        || error == std::errc::permission_denied;
}

std::error_code openOwnFolder(const std::string& path, OwnFolder& folder)
{
    return openFolder(wideText(path), path, folder);
}

std::error_code openFolderAsFound(const std::string& path, OwnFolder& folder)
{
    const std::wstring wide = wideText(path);
    const HANDLE h = ::CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return lastError();
    UniqueHandle handle(reinterpret_cast<UniqueHandle::Native>(h));
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(h, &info))
        return lastError();
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::make_error_code(std::errc::not_a_directory);
    folder = OwnFolder(std::move(handle), identityOf(info), path);
    return {};
}

std::error_code openOwnFolderIn(const OwnFolder& parent, const std::string& name, OwnFolder& folder)
{
    const std::wstring path = joined(wideText(parent.path()), wideText(name));
    return openFolder(path, utf8Text(path), folder);
}

std::error_code makeOwnFolderIn(const OwnFolder& parent, const std::string& name, OwnFolder& folder, bool)
{
    // The base of such folders is the user's own profile or result folder; the
    // new folder takes its parent's rights.
    const std::wstring path = joined(wideText(parent.path()), wideText(name));
    if (!::CreateDirectoryW(path.c_str(), nullptr))
        return ::GetLastError() == ERROR_ALREADY_EXISTS ? std::make_error_code(std::errc::file_exists) : lastError();
    return openFolder(path, utf8Text(path), folder);
}

std::vector<std::string> ownFolderEntries(const OwnFolder& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found {};
    const HANDLE search = ::FindFirstFileW(joined(wideText(folder.path()), L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = utf8Text(found.cFileName);
        if (name != "." && name != "..")
            names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

std::error_code emptyOwnFolder(const OwnFolder& folder)
{
    if (!folder.valid())
        return std::make_error_code(std::errc::bad_file_descriptor);
    return emptyPath(wideText(folder.path()), 0);
}

std::error_code removeOwnFolderIn(const OwnFolder& parent, const std::string& name, const FileIdentity* expected)
{
    const std::wstring path = joined(wideText(parent.path()), wideText(name));
    return removePath(path, utf8Text(path), expected);
}

std::error_code removeHeldFolderIn(const OwnFolder&, OwnFolder& folder)
{
    if (!folder.valid())
        return {};
    if (const std::error_code e = emptyPath(wideText(folder.path()), 0)) {
        folder = {};
        return e;
    }
    return deleteFolder(folder);
}

std::error_code removeOwnFolder(const std::string& path)
{
    return removePath(wideText(path), path, nullptr);
}

} // namespace qen::platform
