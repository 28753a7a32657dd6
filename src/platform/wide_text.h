#pragma once

#include <string>

namespace qen::platform {

// UTF-8 to the UTF-16 of the system's W entry points, and back. Bytes that are
// no UTF-8 become U+FFFD, so such a path names no file rather than another one.
std::wstring wideText(const std::string& utf8);
std::string utf8Text(const std::wstring& wide);

} // namespace qen::platform
