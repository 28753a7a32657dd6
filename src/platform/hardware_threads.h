#pragma once

namespace qen::platform {

// The hardware threads this process may run on: std::thread's count, or fewer
// when the process is bound to some of the processors (taskset, a container's
// CPU set, a Windows affinity mask). At least 1.
unsigned hardwareThreads();

} // namespace qen::platform
