/*
 * Tests that values handed to discard are destroyed on another thread, and that both wait and the
 * destructor return only once that is done. A Tracked that still holds its counter adds one to a
 * shared atomic when it dies, so a lost or doubled destruction shows as a wrong total. The
 * counters are declared before the BackgroundDisposal, so they outlive the thread that writes to
 * them.
 */
#include "workers/background_disposal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using qen::BackgroundDisposal;

namespace {

// Notes the thread it is freed on.
struct Tracked {
    explicit Tracked(std::atomic<int>& freed, std::thread::id* on = nullptr) : freed_(&freed), on_(on) {}
    // Clears the source, so a moved-from object counts nothing: however often a value is moved on
    // its way, it adds one in all.
    Tracked(Tracked&& other) noexcept : freed_(other.freed_), on_(other.on_) { other.freed_ = nullptr; }
    ~Tracked()
    {
        if (!freed_)
            return;
        if (on_)
            *on_ = std::this_thread::get_id();
        ++*freed_;
    }
    std::atomic<int>* freed_;
    std::thread::id* on_;
};

} // namespace

TEST(BackgroundDisposal, FreesOffTheCallersThreadAndWaitSeesItDone)
{
    std::atomic<int> freed = 0;
    std::thread::id on;
    BackgroundDisposal disposal;
    disposal.discard(Tracked(freed, &on));
    std::vector<std::unique_ptr<Tracked>> many;
    for (int i = 0; i < 1000; ++i)
        many.push_back(std::make_unique<Tracked>(freed));
    disposal.discard(std::move(many));
    disposal.wait();
    EXPECT_EQ(freed.load(), 1001);
    EXPECT_NE(on, std::this_thread::get_id());
    // The check above would also pass had nothing written the id; a default id gives that away.
    EXPECT_NE(on, std::thread::id());
    disposal.wait(); // nothing new: returns at once
}

TEST(BackgroundDisposal, TheDestructorFreesWhatIsStillQueued)
{
    std::atomic<int> freed = 0;
    {
        BackgroundDisposal disposal;
        for (int i = 0; i < 100; ++i)
            disposal.discard(Tracked(freed));
    }
    EXPECT_EQ(freed.load(), 100);
    BackgroundDisposal unused; // no thread started, nothing to wait for
    unused.wait();
}

TEST(BackgroundDisposal, WaitFromAnotherThread)
{
    std::atomic<int> freed = 0;
    BackgroundDisposal disposal;
    disposal.discard(Tracked(freed));
    std::thread other([&] { disposal.wait(); });
    other.join();
    EXPECT_EQ(freed.load(), 1);
}
