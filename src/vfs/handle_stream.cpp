/*
 * Writes bytes to a POSIX descriptor until all are taken, and feeds a whole device through that
 * same loop in 64 KB pieces.
 */
#include "handle_stream.h"

#include "errors.h"

#include <QIODevice>

#include <cerrno>

#include <unistd.h>

namespace qen {

namespace {

[[noreturn]] void writeFailed()
{
    throw Error(QStringLiteral("Stream write error"));
}

} // namespace

void HandleStream::write(const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(handle_, data, static_cast<size_t>(size));
        // An interrupted call wrote nothing, so the same bytes are tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            writeFailed();
        // A partial write goes on from where it stopped: after 40000 of 65536 bytes, 25536 remain.
        data += n;
        size -= n;
    }
}

void HandleStream::copyFrom(QIODevice& source)
{
    if (handle_ < 0)
        writeFailed(); // even an empty source must not pass for a file that was never made
    if (!source.isSequential() && !source.seek(0))
        throw Error(QStringLiteral("Stream read error"));
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = source.read(buffer, sizeof buffer);
        if (n < 0)
            throw Error(QStringLiteral("Stream read error"));
        if (n == 0)
            break;
        write(buffer, n);
    }
}

} // namespace qen
