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
        // An empty mask is ignored; otherwise 16 threads with mask 0xF give 4.
        if (usable > 0)
            threads = threads == 0 ? usable : std::min(threads, usable);
    }
    return std::max(threads, 1u);
}

// The process's mask, since a thread started later takes the process's, not
// its starter's. Within the process's group of processors: its first
// thread's, which Windows keeps it in unless told otherwise.
void keepToThisProcessor()
{
    const DWORD now = ::GetCurrentProcessorNumber();
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (now >= 8 * sizeof(DWORD_PTR) || !::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system))
        return;
    const DWORD_PTR one = DWORD_PTR{1} << now;
    if (process & one)
        ::SetProcessAffinityMask(::GetCurrentProcess(), one); // a refusal leaves it as it was, which works too
}

} // namespace qen::platform
