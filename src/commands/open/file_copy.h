#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace qen {

// Copies a file to a path that must not exist yet. The copy is written under
// a temporary name beside the target and put in place only when complete, so
// a failed copy never leaves a partial file that would later pass for a
// working copy, and an existing file is never replaced. The copy is flushed
// to the device before it takes its name, and the folder after. A temporary
// file that a killed copy left beside the target is removed first.
// False when nothing was copied: the source cannot be opened or is no file, no
// temporary file can be made beside the target, or the target exists. Once
// the copy has begun, a failure to read, write or flush throws qen::Error with
// the path and the system's text, and no temporary file is left.
//
// The copy is written to the device as it goes, a few MiB ahead at most, so
// that `progress(bytesOnDevice, total)`, called after each piece, says how far
// it really is on a slow device, and the flush at the end is short;
// progress(total, total) says that only that flush is left.
// A throwaway copy (platform::CopyDurability) is not flushed at all.
// The system's side is platform::copyFileNoReplace.
bool copyFileNoReplace(const QString& from, const QString& to,
                       const std::function<void(qint64 done, qint64 total)>& progress = {}, bool throwaway = false);

} // namespace qen
