/*
 * Looks through links with stat, so a link and its target compare equal, as do two hard links to
 * one file.
 */
#include "platform/file_identity.h"

#include <sys/stat.h>

namespace qen::platform {

std::optional<FileIdentity> fileIdentity(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

} // namespace qen::platform
