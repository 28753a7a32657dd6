#pragma once

namespace qen {

// What a long command sees of the window while it runs: a chance to repaint
// and to notice the operator's Esc. The window keeps its controls out of
// reach meanwhile, so nothing the operator does is carried out later.
//
// Main thread only: pulse() may run pending window events.
class WorkMonitor {
public:
    virtual ~WorkMonitor() = default;
    // Called often from the work; cheap, as it pumps events only now and then.
    virtual void pulse() = 0;
    // True once the operator asked the work to stop (Esc). Commands that can
    // stop between steps check it; the others finish.
    virtual bool stopRequested() const = 0;
};

// For work that runs without a window: never pumps, never stops.
class NoWorkMonitor final : public WorkMonitor {
public:
    void pulse() override {}
    bool stopRequested() const override { return false; }
};

} // namespace qen
