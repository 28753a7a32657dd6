#pragma once

#include <string>
#include <system_error>

namespace qen::platform {

// What the volume under a path is, as far as the embedded engine cares.
struct VolumeKind {
    // A share of another machine: Windows' drives of type remote. The engine
    // opens no database there. POSIX: never, it opens what the kernel mounts.
    bool remote = false;
    // FAT12/16/32, whose files end below 4 GiB; exFAT is not one of them.
    bool fat = false;
};

// Of the volume that holds `path`, or that will once it is made: the nearest
// folder of it that is there is asked.
std::error_code volumeKind(const std::string& path, VolumeKind& kind);

// Whether a file made in `folder` takes a change of its permission bits, as
// Firebird's restore makes on the database it creates. The kernel's vfat and
// exfat refuse one (EPERM) unless mounted "quiet". Tried on a file of its own
// that is removed at once; true on Windows, where the engine makes no such call.
bool fileModesSettable(const std::string& folder);

} // namespace qen::platform
