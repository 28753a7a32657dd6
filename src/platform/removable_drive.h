#pragma once

#include <string>

namespace qen::platform {

// True when the folder lies on a drive the system calls removable: on Linux a
// block device whose disk has /sys/block/<disk>/removable set; on Windows a
// volume that GetDriveTypeW calls DRIVE_REMOVABLE. Folders on no such drive
// (tmpfs, network, missing ones) are not removable.
bool isOnRemovableDrive(const std::string& folder);

} // namespace qen::platform
