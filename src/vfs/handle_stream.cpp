#include "vfs/handle_stream.h"

#include "common/errors.h"
#include "platform/memory_file.h"

#include <QIODevice>

namespace qen {

namespace {

[[noreturn]] void writeFailed()
{
    throw Error(QStringLiteral("Stream write error"));
}

} // namespace

void HandleStream::write(const char* data, qint64 size)
{
    if (!file_ || size < 0 || file_->write(data, static_cast<std::size_t>(size)))
        writeFailed();
}

void HandleStream::copyFrom(QIODevice& source)
{
    if (!file_)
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
