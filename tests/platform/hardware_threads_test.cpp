#include "platform/hardware_threads.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

namespace qen::platform {
namespace {

TEST(HardwareThreads, FollowsTheProcessorsTheProcessMayUse)
{
    cpu_set_t saved;
    ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
    // Bound to one of them, as `taskset -c N` would.
    int first = 0;
    while (!CPU_ISSET(first, &saved))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned bound = hardwareThreads();
    ::sched_setaffinity(0, sizeof saved, &saved);
    EXPECT_EQ(bound, 1u);
}

// On a thread of its own, so that the test process keeps its processors.
TEST(HardwareThreads, KeptToThisProcessorWithTheThreadsStartedAfter)
{
    int kept = -1;
    int allowed = 0;
    int inherited = 0;
    std::thread([&] {
        keepToThisProcessor();
        kept = ::sched_getcpu();
        cpu_set_t now;
        if (::sched_getaffinity(0, sizeof now, &now) == 0)
            allowed = CPU_COUNT(&now);
        std::thread([&] {
            cpu_set_t child;
            if (::sched_getaffinity(0, sizeof child, &child) == 0 && CPU_COUNT(&child) == 1 && CPU_ISSET(kept, &child))
                inherited = 1;
        }).join();
    }).join();
    EXPECT_EQ(allowed, 1);
    EXPECT_EQ(inherited, 1) << "a thread started afterwards runs elsewhere";
}

} // namespace
} // namespace qen::platform
