#pragma once

#include <QString>

namespace qen {

// True when the folder lies on a block device that the kernel marks removable
// (/sys/block/<disk>/removable is 1; a partition answers for its disk). Folders
// on no block device (tmpfs, overlay, network) are not removable. Tests pass a
// fake sysfs root laid out like the real one.
bool isOnRemovableDrive(const QString& folder, const QString& sysfsRoot = QStringLiteral("/sys"));

} // namespace qen
