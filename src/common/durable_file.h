#pragma once

#include <QString>

#include <QtGlobal>

#include <functional>

namespace qen {

// What the program reports as done must be on the device, not only in the
// page cache: a result folder on a USB stick is pulled out when the log says
// so. Nothing else flushes for us (the engine flushes only its backup file).
// Each throws qen::Error with the path and the system's text. The system's
// calls are the platform layer's (file_system.h).

// The file's data and size, through its path.
void flushFile(const QString& path);
// The folder's entries, so that a file created, renamed or linked in it keeps
// its name after a power loss.
void flushFolder(const QString& folder);
// The same, sending the file to the device piece by piece first, so that
// `progress(bytesOnDevice, size)` can tell how far a slow device is.
void flushFile(const QString& path, const std::function<void(qint64 done, qint64 total)>& progress);

// Renames a flushed file over `to` in the same folder, then flushes that
// folder. When the folder cannot be flushed, the rename is taken back before
// the error goes out (renamed back, or `to` removed), so a name that may not
// last is never left standing under a failure; what `to` held before is gone
// either way.
void renameDurably(const QString& from, const QString& to);

// Seen after each successful flush, in order; tests record them to check what
// is on the device before a step is reported. None by default.
enum class Flushed { File, Folder };
using FlushObserver = std::function<void(Flushed what, const QString& path)>;
void setFlushObserver(FlushObserver observer);

} // namespace qen
