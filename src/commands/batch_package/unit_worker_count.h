#pragma once

#include <cstdint>

namespace qen {

// About what one worker holds at its peak (its own engine with its page
// cache, the script engine, Qt, the deflater's blocks), measured with
// margin: the count of workers is kept to what free memory holds.
constexpr std::uint64_t kUnitWorkerMemory = 160ull << 20;

// How many workers to run side by side for `units` units: one per hardware
// thread, no more than the units, and no more than `freeMemory` holds at
// kUnitWorkerMemory each (0: the system did not say, no limit); at least one.
unsigned unitWorkerCount(unsigned units, unsigned hardwareThreads, std::uint64_t freeMemory);

// The same on this machine: the hardware threads this process may run on
// (its CPU affinity) and the memory the system can give now.
unsigned unitWorkerCount(unsigned units);

} // namespace qen
