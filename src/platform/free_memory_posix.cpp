#include "platform/free_memory.h"

#include <fstream>
#include <string>

namespace qen::platform {

std::uint64_t availableMemory()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    // Lines "MemAvailable:   123456 kB".
    while (meminfo >> key >> kib) {
        std::getline(meminfo, unit);
        if (key == "MemAvailable:")
            return kib * 1024;
    }
    return 0;
}

} // namespace qen::platform
