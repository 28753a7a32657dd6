#pragma once

#include <QString>

#include <functional>

namespace qen {

// Copies a file to a path that must not exist yet. The copy is written under
// a temporary name beside the target and put in place only when complete, so
// a failed copy never leaves a partial file that would later pass for a
// working copy, and an existing file is never replaced. The copy is flushed
// to the device before it takes its name, and the folder after. A temporary
// file that a killed copy left beside the target is removed first. False on
// any failure; `why` then gets the system's error for it, except when the
// target exists already or the source or the target's folder is missing,
// which the caller tells the operator in its own words.
// onChunk runs after each piece of a few MiB, so a window can repaint.
bool copyFileNoReplace(const QString& from, const QString& to, const std::function<void()>& onChunk = {},
                       QString* why = nullptr);

} // namespace qen
