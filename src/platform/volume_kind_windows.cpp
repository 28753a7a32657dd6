#include "platform/volume_kind.h"

#include "platform/file_system.h"
#include "platform/system_error_text.h"
#include "platform/wide_text.h"

#include <windows.h>

#include <cwchar>
#include <vector>

namespace qen::platform {

std::error_code volumeKind(const std::string& path, VolumeKind& kind)
{
    std::string existing = path.empty() ? std::string(".") : path;
    while (::GetFileAttributesW(wideText(existing).c_str()) == INVALID_FILE_ATTRIBUTES) {
        const std::error_code error = lastSystemError();
        const std::string up = folderOf(existing);
        if (!meansMissing(error) || up == existing)
            return error;
        existing = up;
    }
    const std::wstring wide = wideText(existing);
    // The root of the volume, also through a folder a volume is mounted on.
    std::vector<wchar_t> root(wide.size() + MAX_PATH + 1);
    if (!::GetVolumePathNameW(wide.c_str(), root.data(), static_cast<DWORD>(root.size())))
        return lastSystemError();
    kind = {};
    kind.remote = ::GetDriveTypeW(root.data()) == DRIVE_REMOTE;
    wchar_t system[MAX_PATH + 1] = {};
    if (::GetVolumeInformationW(root.data(), nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH + 1))
        kind.fat = std::wcsncmp(system, L"FAT", 3) == 0; // "FAT", "FAT32"; not "exFAT"
    return {};
}

bool fileModesSettable(const std::string&)
{
    return true;
}

} // namespace qen::platform
