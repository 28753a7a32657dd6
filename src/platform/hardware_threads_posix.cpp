#include "platform/hardware_threads.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace qen::platform {

unsigned hardwareThreads()
{
    unsigned threads = std::thread::hardware_concurrency();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const unsigned usable = static_cast<unsigned>(CPU_COUNT(&allowed));
        if (usable > 0)
            threads = threads == 0 ? usable : std::min(threads, usable);
    }
    return std::max(threads, 1u);
}

} // namespace qen::platform
