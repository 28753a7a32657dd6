#pragma once

#include <cstdint>

namespace qen {

// About what one worker holds at its peak (its own engine with its page
// cache, the script engine, Qt, the deflater's blocks), measured with
// margin: the count of workers is kept to what free memory holds.
constexpr std::uint64_t kUnitWorkerMemory = 160ull << 20;

// How many workers to run side by side for `units` units: one per hardware
// thread this process may run on (its CPU affinity), no more than the units,
// and no more than MemAvailable of /proc/meminfo holds at kUnitWorkerMemory
// each; at least one.
unsigned unitWorkerCount(unsigned units);

// MemAvailable in bytes, or 0 when the system does not say.
std::uint64_t availableMemory();

} // namespace qen
