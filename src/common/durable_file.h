#pragma once

#include <QString>

#include <QtGlobal>

#include <functional>

#include <sys/types.h>

namespace qen {

// What the program reports as done must be on the device, not only in the
// page cache: a result folder on a USB stick is pulled out when the log says
// so. Nothing else flushes for us (the engine flushes only its backup file).
// Each throws qen::Error with the path and the system's text.

// The file's data and size, through a descriptor open on it.
void flushFile(int fd, const QString& path);
// The same through the file's path.
void flushFile(const QString& path);
// The folder's entries, so that a file created, renamed or linked in it keeps
// its name after a power loss.
void flushFolder(const QString& folder);
// The same, sending the file to the device piece by piece first, so that
// `progress(bytesOnDevice, size)` can tell how far a slow device is.
void flushFile(const QString& path, const std::function<void(qint64 done, qint64 total)>& progress);

// For a file written front to back: keeps at most two pieces between the page
// cache and the device, the one just written on its way and the one before it
// waited for, so that what is reported done is on the device and the flush at
// the end is short. A file system that cannot do this leaves it all to the flush.
class Writeback {
public:
    explicit Writeback(int fd) : fd_(fd) {}
    // Everything before `end` is written to the file; returns how much of it
    // is known to be on the device.
    off_t advance(off_t end);

private:
    int fd_;
    off_t started_ = 0;
    off_t onDevice_ = 0;
};

// Renames a flushed file over `to` in the same folder, then flushes that folder.
void renameDurably(const QString& from, const QString& to);

// Seen after each successful flush, in order; tests record them to check what
// is on the device before a step is reported. None by default.
enum class Flushed { File, Folder };
using FlushObserver = std::function<void(Flushed what, const QString& path)>;
void setFlushObserver(FlushObserver observer);

} // namespace qen
