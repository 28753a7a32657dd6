#include "platform/hardware_threads.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>

namespace qen::platform {

unsigned hardwareThreads()
{
    unsigned threads = std::thread::hardware_concurrency();
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) {
        const unsigned usable = static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
        if (usable > 0)
            threads = threads == 0 ? usable : std::min(threads, usable);
    }
    return std::max(threads, 1u);
}

// Not measured on Windows: left to the system's scheduler there.
void keepToThisProcessor() {}

} // namespace qen::platform
