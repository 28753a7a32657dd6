#pragma once

#include <atomic>
#include <cstdint>

namespace qen {

// What a long command sees of whoever started it: a place to say it is still
// alive, and whether the operator asked it to stop (Esc). The window keeps its
// controls out of reach meanwhile, so nothing the operator does is carried
// out later.
//
// Called on the work's own thread; an implementation never waits for the window.
class WorkMonitor {
public:
    virtual ~WorkMonitor() = default;
    // Called often from the work; cheap.
    virtual void pulse() = 0;
    // True once the operator asked the work to stop. Commands that can stop
    // between steps check it; the others finish.
    virtual bool stopRequested() const = 0;
    // How far the running step is: `done` of `total`, or an amount not known
    // (total 0). Cheap; the window's taskbar button shows it.
    virtual void progress(std::int64_t done, std::int64_t total)
    {
        (void)done;
        (void)total;
    }
};

// How far a running step is, written on the work's thread and read on the window's.
struct WorkProgress {
    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> total{0};
};

// For work that runs without a window: never stops.
class NoWorkMonitor final : public WorkMonitor {
public:
    void pulse() override {}
    bool stopRequested() const override { return false; }
};

// The stop asked for on one thread (the window's Esc) and read on another;
// the progress the other way.
class StopFlagMonitor final : public WorkMonitor {
public:
    explicit StopFlagMonitor(const std::atomic<bool>& stop, WorkProgress* shown = nullptr)
        : stop_(stop), shown_(shown)
    {
    }
    void pulse() override {}
    bool stopRequested() const override { return stop_.load(std::memory_order_relaxed); }
    void progress(std::int64_t done, std::int64_t total) override
    {
        if (!shown_)
            return;
        shown_->total.store(total, std::memory_order_relaxed);
        shown_->done.store(done, std::memory_order_relaxed);
    }

private:
    const std::atomic<bool>& stop_;
    WorkProgress* shown_;
};

} // namespace qen
