#include "platform/private_folder.h"

#include "platform/wide_text.h"

#include <windows.h>

#include <random>


namespace qen::platform {

namespace {

std::error_code lastError()
{
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

} // namespace

// The base is the user's own profile, which other users cannot enter; what
// is checked here is that the name is a folder and no link out of it.
std::error_code usePrivateFolder(const std::string& path)
{
    const std::wstring wide = wideText(path);
    if (!::CreateDirectoryW(wide.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        return lastError();
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastError();
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::make_error_code(std::errc::not_a_directory);
    return {};
}

std::error_code safeBaseFolder(const OwnFolder&)
{
    return {};
}

std::error_code closedToOthers(const OwnFolder&)
{
    return {};
}

std::error_code makeFreshPrivateFolder(const std::string& prefix, std::string& path)
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = prefix + std::to_string(random() % 1000000000u);
        if (::CreateDirectoryW(wideText(candidate).c_str(), nullptr)) {
            path = candidate;
            return {};
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            return lastError();
    }
    return std::make_error_code(std::errc::file_exists);
}

// %LOCALAPPDATA%\qen10lic: the user's own, and one folder that the
// uninstaller takes away.
std::string privateFolderBase()
{
    const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
    if (!local || !*local)
        return {};
    const std::wstring folder = std::wstring(local) + L"\\qen10lic";
    if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        return {};
    return utf8Text(folder);
}

std::vector<std::string> privateFolderBases()
{
    const std::string base = privateFolderBase();
    return base.empty() ? std::vector<std::string>() : std::vector<std::string>{base};
}

std::string thisUserTag()
{
    return {};
}

bool lockFolderOfEachProcess()
{
    return false;
}

bool engineTemporaryFilesInPrivateFolder()
{
    return true;
}

std::string thisProcessTag()
{
    return std::to_string(::GetCurrentProcessId());
}

bool processTagEnded(const std::string& tag)
{
    if (tag.empty() || tag.find_first_not_of("0123456789") != std::string::npos || tag.size() > 10)
        return false;
    const DWORD id = static_cast<DWORD>(std::stoul(tag));
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
    if (!process)
        return ::GetLastError() == ERROR_INVALID_PARAMETER; // no process has that id
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

} // namespace qen::platform
