/*
 * Writes the package through one file descriptor shared by direct write() calls and minizip's
 * callbacks, so both move the same file position. The callbacks reach the object through opaque;
 * one that fails can only return a plain C value, so it leaves the reason in lastError_, from
 * which failure() builds the Error. A writer ends with finish() to keep the file or discard() to
 * empty it.
 */
#include "package_output.h"

#include "system_text.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qen {

namespace {

QString writeFailureText(const QString& path, int err)
{
    return QStringLiteral("Không ghi được file nén: %1: %2").arg(path, systemText(err));
}

} // namespace

PackageOutput::PackageOutput(const QString& path)
    : path_(path)
{
    fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0)
        throw Error(writeFailureText(path_, errno));

    functions_.zopen64_file = &PackageOutput::openCallback;
    functions_.zread_file = &PackageOutput::readCallback;
    functions_.zwrite_file = &PackageOutput::writeCallback;
    functions_.ztell64_file = &PackageOutput::tellCallback;
    functions_.zseek64_file = &PackageOutput::seekCallback;
    functions_.zclose_file = &PackageOutput::closeCallback;
    functions_.zerror_file = &PackageOutput::errorCallback;
    // minizip passes this pointer back to the callbacks, so the object must outlive the archive
    // opened on it.
    functions_.opaque = this;
}

// Closes without emptying the file or reporting an error; whatever was written stays unless
// discard() ran first.
PackageOutput::~PackageOutput()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool PackageOutput::writeAll(const void* data, size_t size)
{
    auto* p = static_cast<const char*>(data);
    while (size > 0) {
        // The system may take only part: of 100 bytes, 60 taken leaves p 60 further on and size 40
        // for the next turn. EINTR repeats with both unchanged.
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            lastError_ = errno;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void PackageOutput::write(const void* data, size_t size)
{
    if (!writeAll(data, size))
        throw failure();
}

Error PackageOutput::failure() const
{
    return Error(writeFailureText(path_, lastError_));
}

void PackageOutput::finish()
{
    const int fd = fd_;
    // Given up before closing: even when close() fails, the destructor must not close the
    // descriptor again, and discard() then goes by the path.
    fd_ = -1;
    if (::close(fd) != 0) {
        lastError_ = errno;
        throw failure();
    }
}

void PackageOutput::discard() noexcept
{
    if (fd_ >= 0) {
        const bool emptied = ::ftruncate(fd_, 0) == 0;
        ::close(fd_);
        fd_ = -1;
        if (emptied)
            return;
    }
    // Closed already, or it would not shrink: a missing package is still better
    // than a broken one that looks finished.
    const QByteArray name = QFile::encodeName(path_);
    const int fd = ::open(name.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    else
        ::unlink(name.constData());
}

// The descriptor is already open; minizip's "open" only hands it over.
voidpf PackageOutput::openCallback(voidpf opaque, const void*, int)
{
    return opaque;
}

uLong PackageOutput::writeCallback(voidpf opaque, voidpf, const void* buf, uLong size)
{
    auto* self = static_cast<PackageOutput*>(opaque);
    // All or nothing: 0 is short of the size asked for, which minizip takes as a write error.
    return self->writeAll(buf, size) ? size : 0;
}

// minizip reads back only when appending, which we never do.
uLong PackageOutput::readCallback(voidpf opaque, voidpf, void*, uLong)
{
    static_cast<PackageOutput*>(opaque)->lastError_ = EBADF;
    return 0;
}

ZPOS64_T PackageOutput::tellCallback(voidpf opaque, voidpf)
{
    auto* self = static_cast<PackageOutput*>(opaque);
    const off_t pos = ::lseek(self->fd_, 0, SEEK_CUR);
    if (pos < 0) {
        self->lastError_ = errno;
        return static_cast<ZPOS64_T>(-1);
    }
    return static_cast<ZPOS64_T>(pos);
}

long PackageOutput::seekCallback(voidpf opaque, voidpf, ZPOS64_T offset, int origin)
{
    auto* self = static_cast<PackageOutput*>(opaque);
    int whence = SEEK_SET;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        whence = SEEK_CUR;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        whence = SEEK_END;
    // minizip comes back to fill in an entry's header once its sizes are known, then returns to
    // the end.
    if (::lseek(self->fd_, static_cast<off_t>(offset), whence) < 0) {
        self->lastError_ = errno;
        return -1;
    }
    return 0;
}

// The descriptor is ours to close, after minizip is done with it.
int PackageOutput::closeCallback(voidpf, voidpf)
{
    return 0;
}

int PackageOutput::errorCallback(voidpf opaque, voidpf)
{
    return static_cast<PackageOutput*>(opaque)->lastError_;
}

} // namespace qen
