#pragma once

namespace qen::platform {

// The hardware threads this process may run on: std::thread's count, or fewer
// when the process is bound to some of the processors (taskset, a container's
// CPU set, a Windows affinity mask). At least 1.
unsigned hardwareThreads();

// Binds the calling thread, and the threads it starts from then on, to the
// processor it runs on now. For a process whose threads hand work to each
// other all the time (Firebird's engine during a restore): each hand-off is
// then no wake-up of another processor. No change where that is not known.
void keepToThisProcessor();

} // namespace qen::platform
