#include "platform/file_identity.h"

#include "platform/wide_text.h"

#include <windows.h>

namespace qen::platform {

std::optional<FileIdentity> fileIdentity(const std::string& path)
{
    // No access asked for: only the handle's information is read. Backup
    // semantics let a folder be opened as well.
    const HANDLE h = ::CreateFileW(wideText(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info {};
    const bool known = ::GetFileInformationByHandle(h, &info) != 0;
    ::CloseHandle(h);
    if (!known)
        return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

} // namespace qen::platform
