#include "platform/free_memory.h"

#include <windows.h>

namespace qen::platform {

std::uint64_t availableMemory()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status))
        return 0;
    return status.ullAvailPhys;
}

} // namespace qen::platform
