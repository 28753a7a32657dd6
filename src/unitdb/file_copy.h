#pragma once

#include <QString>

namespace qen {

// Copies a file to a path that must not exist yet. The copy is written under
// a temporary name beside the target and put in place only when complete, so
// a failed copy never leaves a partial file that would later pass for a
// working copy, and an existing file is never replaced. False on any failure.
bool copyFileNoReplace(const QString& from, const QString& to);

} // namespace qen
