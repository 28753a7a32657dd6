#pragma once

#include <cstdint>
#include <memory>

namespace qen::platform {

// The progress a window's taskbar button shows while a long command runs, as
// Windows draws it (ITaskbarList3): a bar filling as the work goes on, a
// moving one while how much is left is not known, red after a failure. Other
// systems have no such button: nothing happens there. Where the shell offers
// no taskbar (a server core, an old Wine) the button just shows nothing.
//
// The window's thread only (the one Qt initialised COM on).
class TaskbarButton {
public:
    // The native window (HWND); its button must exist by the first call.
    explicit TaskbarButton(std::uintptr_t window);
    ~TaskbarButton();
    TaskbarButton(const TaskbarButton&) = delete;
    TaskbarButton& operator=(const TaskbarButton&) = delete;

    void working();                                // amount not known
    void show(std::int64_t done, std::int64_t total); // done of total
    void failed();                                 // red, until the next call
    void clear();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace qen::platform
