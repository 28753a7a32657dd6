#include "platform/removable_drive.h"

#include "platform/wide_text.h"

#include <windows.h>

#include <vector>

namespace qen::platform {

bool isOnRemovableDrive(const std::string& folder)
{
    const std::wstring wide = wideText(folder);
    if (::GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    // The root of the volume the folder is on, also through a mounted folder.
    std::vector<wchar_t> root(wide.size() + MAX_PATH + 1);
    if (!::GetVolumePathNameW(wide.c_str(), root.data(), static_cast<DWORD>(root.size())))
        return false;
    return ::GetDriveTypeW(root.data()) == DRIVE_REMOVABLE;
}

} // namespace qen::platform
