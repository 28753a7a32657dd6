#pragma once

#include <cstdint>

namespace qen::platform {

// The memory the system can give without swapping, in bytes: MemAvailable
// of /proc/meminfo; Windows' available physical memory
// (GlobalMemoryStatusEx). 0 when the system does not say.
std::uint64_t availableMemory();

} // namespace qen::platform
