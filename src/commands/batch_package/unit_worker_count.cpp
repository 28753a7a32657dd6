#include "commands/batch_package/unit_worker_count.h"

#include "platform/free_memory.h"
#include "platform/hardware_threads.h"

#include <algorithm>

namespace qen {

unsigned unitWorkerCount(unsigned units, unsigned hardwareThreads, std::uint64_t freeMemory)
{
    std::uint64_t count = std::min(std::max(hardwareThreads, 1u), std::max(units, 1u));
    if (freeMemory > 0)
        count = std::min(count, freeMemory / kUnitWorkerMemory);
    return static_cast<unsigned>(std::max<std::uint64_t>(count, 1));
}

unsigned unitWorkerCount(unsigned units)
{
    return unitWorkerCount(units, platform::hardwareThreads(), platform::availableMemory());
}

} // namespace qen
