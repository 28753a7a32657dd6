#include "platform/hardware_threads.h"

#include <gtest/gtest.h>

#include <sched.h>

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

} // namespace
} // namespace qen::platform
