#pragma once

#include <string>

namespace qen::platform {

// isOnRemovableDrive with sysfs at another root; tests lay out a fake one there.
// /sys/dev/block/MAJ:MIN of the folder's device leads to the device's folder;
// a partition answers for its disk.
bool isOnRemovableDriveUnder(const std::string& folder, const std::string& sysfsRoot);

} // namespace qen::platform
