#pragma once

#include <ctime>

namespace qen::platform {

// The broken-down local time of a moment (localtime_r, localtime_s); all zero
// when the system cannot give one.
std::tm localTime(std::time_t moment);

} // namespace qen::platform
