#include "platform/volume_kind.h"

#include "platform/file_system.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace qen::platform {

namespace {

constexpr long kMsdosMagic = 0x4d44; // MSDOS_SUPER_MAGIC: the kernel's vfat and msdos

} // namespace

std::error_code volumeKind(const std::string& path, VolumeKind& kind)
{
    std::string existing = path.empty() ? std::string(".") : path;
    struct statfs fs {};
    while (::statfs(existing.c_str(), &fs) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            return {errno, std::generic_category()};
        const std::string up = folderOf(existing);
        if (up == existing)
            return {errno, std::generic_category()};
        existing = up;
    }
    kind = {};
    kind.fat = fs.f_type == kMsdosMagic;
    return {};
}

bool fileModesSettable(const std::string& folder)
{
    std::string name = folder + "/.qen10lic-quyen-XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data());
    if (fd < 0)
        return true; // nothing can be said: the engine's own call will tell
    const bool refused = ::fchmod(fd, 0660) != 0 && errno == EPERM;
    ::close(fd);
    ::unlink(buffer.data());
    return !refused;
}

} // namespace qen::platform
