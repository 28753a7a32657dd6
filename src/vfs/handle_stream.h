#pragma once

#include <QtGlobal>

class QIODevice;

namespace qen {

namespace platform {
class MemoryFile;
}

// A write-only stream over a virtual file it does not own.
// Every failed write raises qen::Error "Stream write error", which is also
// what a file that was never made (nullptr) gives on the first write.
class HandleStream {
public:
    explicit HandleStream(platform::MemoryFile* file) : file_(file) {}

    void write(const char* data, qint64 size);

    // Copies the whole of source, from its start, into this stream.
    void copyFrom(QIODevice& source);

private:
    platform::MemoryFile* file_;
};

} // namespace qen
