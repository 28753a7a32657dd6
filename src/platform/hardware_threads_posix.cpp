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
        // A count of 0 means unknown: 0 and 4 give 4, 16 and 4 give 4.
        if (usable > 0)
            threads = threads == 0 ? usable : std::min(threads, usable);
    }
    return std::max(threads, 1u);
}

void keepToThisProcessor()
{
#ifdef __linux__
    const int now = ::sched_getcpu();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (now < 0 || now >= CPU_SETSIZE || ::sched_getaffinity(0, sizeof allowed, &allowed) != 0
        || !CPU_ISSET(now, &allowed))
        return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(now, &one);
    ::sched_setaffinity(0, sizeof one, &one); // a refusal leaves it as it was, which works too
#endif
}

} // namespace qen::platform
