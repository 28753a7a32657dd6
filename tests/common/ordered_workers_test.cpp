#include "workers/ordered_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

using qen::OrderedWorkers;
using namespace std::chrono_literals;

namespace {

using Workers = OrderedWorkers<int, int>;

// Starts the first `starts` threads, then fails as a process out of threads does.
Workers::StartThread failingAfter(unsigned starts, std::atomic<unsigned>& tried)
{
    return [starts, &tried](std::function<void()> run) {
        if (tried++ >= starts)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(run));
    };
}

// Job 0 cannot end before job 1 has, so the results end out of order; each
// worker must run one job at a time.
TEST(OrderedWorkers, ResultsComeInTheOrderGivenWhateverOrderTheyEnd)
{
    std::promise<void> secondEnded;
    std::shared_future<void> gate = secondEnded.get_future().share();
    std::vector<std::atomic<int>> busy(4);
    std::atomic<bool> overlapped{false};
    std::vector<int> ended;
    std::mutex endedMutex;

    Workers workers(4, [&](unsigned worker, int& job) {
        if (busy.at(worker)++ != 0)
            overlapped = true;
        if (job == 0)
            gate.wait();
        std::this_thread::sleep_for(std::chrono::microseconds((job * 37) % 500));
        {
            const std::lock_guard lock(endedMutex);
            ended.push_back(job);
        }
        if (job == 1)
            secondEnded.set_value();
        --busy[worker];
        return job * 10;
    });
    ASSERT_EQ(workers.threads(), 4u);
    for (int i = 0; i < 40; ++i)
        workers.submit(i);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(workers.next(), std::optional<int>(i * 10));
    EXPECT_EQ(workers.pending(), 0u);
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(ended.size(), 40u);
    EXPECT_NE(ended.front(), 0); // job 0 ended after job 1 at least
}

// Stop drops what has not started, lets the jobs under way end, and drops
// what comes after; a job's exception comes in its turn, the rest go on.
TEST(OrderedWorkers, StopDropsJobsNotStartedAndErrorsComeInTheirTurn)
{
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    std::atomic<int> started{0};
    Workers workers(2, [&](unsigned, int& job) {
        ++started;
        gate.wait();
        if (job == 1)
            throw std::runtime_error("job 1 failed");
        return job;
    });
    for (int i = 0; i < 6; ++i)
        workers.submit(i);
    while (started < 2)
        std::this_thread::sleep_for(1ms);

    std::thread([&] { workers.stop(); }).join(); // from another thread, as Esc would
    EXPECT_TRUE(workers.stopped());
    workers.submit(6);
    open.set_value();

    EXPECT_EQ(workers.next(), std::optional<int>(0));
    EXPECT_THROW(workers.next(), std::runtime_error);
    for (int i = 2; i <= 6; ++i)
        EXPECT_EQ(workers.next(), std::nullopt) << i;
    EXPECT_EQ(started, 2);
    EXPECT_THROW(workers.next(), std::logic_error);
}

// Out of threads at the first, second or fourth start: the jobs run on the
// threads that started, or on the caller's own, and all come back in order.
TEST(OrderedWorkers, AFailedThreadStartLeavesFewerThreadsOrNone)
{
    for (unsigned starts : {0u, 1u, 3u}) {
        SCOPED_TRACE(starts);
        std::atomic<unsigned> tried{0};
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<int> onCaller{0};
        std::atomic<unsigned> highestWorker{0};
        {
            Workers workers(
                4,
                [&](unsigned worker, int& job) {
                    onCaller += std::this_thread::get_id() == caller;
                    highestWorker = std::max(highestWorker.load(), worker);
                    return job + 1;
                },
                failingAfter(starts, tried));
            EXPECT_EQ(workers.threads(), starts);
            EXPECT_EQ(tried, starts + 1);
            for (int i = 0; i < 20; ++i)
                workers.submit(i);
            for (int i = 0; i < 20; ++i)
                ASSERT_EQ(workers.next(), std::optional<int>(i + 1));
        }
        EXPECT_EQ(onCaller, starts == 0 ? 20 : 0);
        EXPECT_LT(highestWorker, std::max(starts, 1u));
    }
}

// Any other failure while starting ends the threads already started before it
// passes on, rather than leaving them joinable.
TEST(OrderedWorkers, OtherStartFailurePassesOnWithTheStartedThreadsJoined)
{
    std::atomic<unsigned> tried{0};
    const auto start = [&tried](std::function<void()> run) {
        if (tried++ == 2)
            throw std::bad_alloc();
        return std::thread(std::move(run));
    };
    EXPECT_THROW(Workers(4, [](unsigned, int& job) { return job; }, start), std::bad_alloc);
    EXPECT_EQ(tried, 3u);
}

TEST(OrderedWorkers, OneWorkerRunsOnTheCallersThreadInNext)
{
    std::atomic<int> ran{0};
    Workers workers(1, [&](unsigned, int& job) {
        ++ran;
        return -job;
    });
    EXPECT_EQ(workers.threads(), 0u);
    workers.submit(3);
    workers.submit(4);
    EXPECT_EQ(ran, 0); // nothing runs before it is asked for
    EXPECT_EQ(workers.next(), std::optional<int>(-3));
    EXPECT_EQ(ran, 1);
    workers.stop();
    EXPECT_EQ(workers.next(), std::nullopt);
    EXPECT_EQ(ran, 1);
}

// Leaving with jobs queued and under way neither hangs nor runs the queued ones.
TEST(OrderedWorkers, DestroyedWithJobsPendingEndsTheOnesUnderWayOnly)
{
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    std::atomic<int> ran{0};
    std::thread opener;
    {
        Workers workers(3, [&](unsigned, int& job) {
            gate.wait();
            ++ran;
            return job;
        });
        for (int i = 0; i < 100; ++i)
            workers.submit(i);
        opener = std::thread([&] {
            std::this_thread::sleep_for(50ms);
            open.set_value();
        });
    }
    opener.join();
    EXPECT_LE(ran, 3);
}

} // namespace
