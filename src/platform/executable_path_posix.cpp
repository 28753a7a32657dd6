/*
 * Reads the link to the running file; readlink adds no closing null, so the returned count sets
 * the string's length.
 */
#include "platform/executable_path.h"

#include <unistd.h>

namespace qen::platform {

std::string executablePath()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

} // namespace qen::platform
