#include "platform/taskbar_button.h"

namespace qen::platform {

// No taskbar button to draw on.
struct TaskbarButton::State {};

TaskbarButton::TaskbarButton(std::uintptr_t) {}
TaskbarButton::~TaskbarButton() = default;
void TaskbarButton::working() {}
void TaskbarButton::show(std::int64_t, std::int64_t) {}
void TaskbarButton::failed() {}
void TaskbarButton::clear() {}

} // namespace qen::platform
