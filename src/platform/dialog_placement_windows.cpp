/*
 * Moves the next system dialog by catching its activation in a CBT hook on the current thread. The
 * constructor arms the thread's pending position and sets the hook, onActivation uses the position
 * once, and the destructor disarms and unhooks. The pending state is per thread, so the object has
 * to be destroyed on the thread that made it.
 */
#include "platform/dialog_placement.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace qen::platform {

namespace {

// One placement at a time on a thread: the dialog it waits for is modal.
struct Pending {
    int x = 0;
    int y = 0;
    bool waiting = false;
};
thread_local Pending pending;

LRESULT CALLBACK onActivation(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && pending.waiting) {
        const HWND window = reinterpret_cast<HWND>(wParam);
        wchar_t name[16] = {};
        ::GetClassNameW(window, name, 16);
        if (std::wstring(name) == L"#32770") { // the system's dialog class
            // Disarmed before the move, so later activations leave the dialog where the user has
            // put it.
            pending.waiting = false;
            RECT box {};
            ::GetWindowRect(window, &box);
            const int width = box.right - box.left;
            const int height = box.bottom - box.top;
            LONG x = pending.x;
            LONG y = pending.y;
            MONITORINFO monitor {};
            monitor.cbSize = sizeof monitor;
            if (::GetMonitorInfoW(::MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST), &monitor)) {
                const RECT& work = monitor.rcWork;
                // The inner max keeps clamp's upper bound from falling below the lower one when
                // the dialog is larger than the work area. With a work area from 0 to 1920 and a
                // width of 600, x = 1500 becomes 1320.
                x = std::clamp<LONG>(x, work.left, std::max<LONG>(work.left, work.right - width));
                y = std::clamp<LONG>(y, work.top, std::max<LONG>(work.top, work.bottom - height));
            }
            ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

NextDialogPlacement::NextDialogPlacement(int x, int y)
{
    pending = {x, y, true};
    hook_ = ::SetWindowsHookExW(WH_CBT, onActivation, nullptr, ::GetCurrentThreadId());
}

NextDialogPlacement::~NextDialogPlacement()
{
    pending.waiting = false;
    if (hook_)
        ::UnhookWindowsHookEx(static_cast<HHOOK>(hook_));
}

} // namespace qen::platform
