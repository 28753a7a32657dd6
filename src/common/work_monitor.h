#pragma once

#include <atomic>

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
};

// For work that runs without a window: never stops.
class NoWorkMonitor final : public WorkMonitor {
public:
    void pulse() override {}
    bool stopRequested() const override { return false; }
};

// The stop asked for on one thread (the window's Esc) and read on another.
class StopFlagMonitor final : public WorkMonitor {
public:
    explicit StopFlagMonitor(const std::atomic<bool>& stop) : stop_(stop) {}
    void pulse() override {}
    bool stopRequested() const override { return stop_.load(std::memory_order_relaxed); }

private:
    const std::atomic<bool>& stop_;
};

} // namespace qen
