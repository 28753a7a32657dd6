#pragma once

#include <functional>
#include <string>

namespace qen::platform {

// Seen after each successful flush by path (flushFile, flushFolder, the copy's
// own), in order; tests record them to check what is on the device before a
// step is reported. None by default.
enum class Flushed { File, Folder };
using FlushObserver = std::function<void(Flushed what, const std::string& path)>;
void setFlushObserver(FlushObserver observer);

// Called by the flushes themselves.
void notifyFlushed(Flushed what, const std::string& path);

} // namespace qen::platform
