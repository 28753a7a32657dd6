/*
 * Takes the caller's own share, quotas included, from GetDiskFreeSpaceExW; the null arguments skip
 * the device's totals, and a failure leaves bytes unchanged.
 */
#include "platform/device_space.h"

#include "platform/wide_text.h"

#include <windows.h>

namespace qen::platform {

std::error_code freeBytes(const std::string& path, std::uint64_t& bytes)
{
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(wideText(path).c_str(), &available, nullptr, nullptr))
        return {static_cast<int>(::GetLastError()), std::system_category()};
    bytes = available.QuadPart;
    return {};
}

} // namespace qen::platform
