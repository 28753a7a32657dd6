#include "platform/taskbar_button.h"

#include <windows.h>

#include <shobjidl.h>

#include <algorithm>

namespace qen::platform {

struct TaskbarButton::State {
    HWND window = nullptr;
    ITaskbarList3* list = nullptr; // released with the state
    ~State()
    {
        if (list)
            list->Release();
    }
};

TaskbarButton::TaskbarButton(std::uintptr_t window) : state_(std::make_unique<State>())
{
    state_->window = reinterpret_cast<HWND>(window);
    ITaskbarList3* list = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                  reinterpret_cast<void**>(&list))))
        return; // no taskbar to show it on: the log says it all the same
    if (FAILED(list->HrInit())) {
        list->Release();
        return;
    }
    state_->list = list;
}

TaskbarButton::~TaskbarButton()
{
    clear();
}

void TaskbarButton::working()
{
    if (state_->list)
        state_->list->SetProgressState(state_->window, TBPF_INDETERMINATE);
}

void TaskbarButton::show(std::int64_t done, std::int64_t total)
{
    if (!state_->list)
        return;
    if (total <= 0) {
        working();
        return;
    }
    state_->list->SetProgressState(state_->window, TBPF_NORMAL);
    state_->list->SetProgressValue(state_->window, static_cast<ULONGLONG>(std::clamp<std::int64_t>(done, 0, total)),
                                   static_cast<ULONGLONG>(total));
}

void TaskbarButton::failed()
{
    if (!state_->list)
        return;
    // A red bar shows only as far as its value: the whole button.
    state_->list->SetProgressValue(state_->window, 1, 1);
    state_->list->SetProgressState(state_->window, TBPF_ERROR);
}

void TaskbarButton::clear()
{
    if (state_->list)
        state_->list->SetProgressState(state_->window, TBPF_NOPROGRESS);
}

} // namespace qen::platform
