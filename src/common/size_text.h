#pragma once

#include <QString>

#include <cstdint>

namespace qen {

// A file's or a device's size as the log says it, in decimal units with the
// Vietnamese decimal comma: "845 byte", "12,3 KB", "4,1 MB", "1,2 GB".
QString sizeText(std::int64_t bytes);

} // namespace qen
