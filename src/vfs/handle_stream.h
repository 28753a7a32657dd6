#pragma once

#include <QtGlobal>

class QIODevice;

namespace qen {

// A write-only stream over a file handle it does not own.
// Every failed or short write raises qen::Error "Stream write error",
// which is also what an invalid handle (-1) gives on the first write.
class HandleStream {
public:
    explicit HandleStream(int handle) : handle_(handle) {}

    void write(const char* data, qint64 size);

    // Copies the whole of source, from its start, into this stream.
    void copyFrom(QIODevice& source);

private:
    int handle_;
};

} // namespace qen
