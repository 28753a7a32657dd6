#pragma once

#include <string>

namespace qen::platform {

// The running program's own file, in UTF-8: /proc/self/exe on Linux,
// GetModuleFileNameW on Windows. Empty when the system cannot say.
std::string executablePath();

} // namespace qen::platform
