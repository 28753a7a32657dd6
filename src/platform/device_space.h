#pragma once

#include <cstdint>
#include <string>
#include <system_error>

namespace qen::platform {

// The bytes this user may still write on the device that holds `path`.
std::error_code freeBytes(const std::string& path, std::uint64_t& bytes);

} // namespace qen::platform
