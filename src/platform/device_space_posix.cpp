/*
 * Asks statvfs about the path; on failure bytes keeps its old value.
 */
#include "platform/device_space.h"

#include <cerrno>

#include <sys/statvfs.h>

namespace qen::platform {

std::error_code freeBytes(const std::string& path, std::uint64_t& bytes)
{
    struct statvfs fs {};
    if (::statvfs(path.c_str(), &fs) != 0)
        return {errno, std::generic_category()};
    // Widened before multiplying: 1000 blocks of 4096 give 4096000 bytes.
    bytes = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
    return {};
}

} // namespace qen::platform
