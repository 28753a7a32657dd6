/*
 * Opens a regular file, notes its size and time, and fills the caller's buffers from it in order.
 * Failures throw with the path, and the descriptor belongs to the object until its destructor.
 */
#include "source_file.h"

#include "errors.h"
#include "system_text.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qen {

namespace {

[[noreturn]] void throwReadFailure(const QString& path, int err)
{
    throw Error(QStringLiteral("Không đọc được file: %1: %2").arg(path, systemText(err)));
}

} // namespace

SourceFile::SourceFile(const QString& path)
    : path_(path)
{
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        throwReadFailure(path_, errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        // close() may overwrite errno. It is called by hand because a constructor that throws
        // never gets its destructor run.
        const int err = errno;
        ::close(fd_);
        throwReadFailure(path_, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        throw Error(QStringLiteral("Không phải là file: %1").arg(path_));
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
    modified_ = st.st_mtime;
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

SourceFile::~SourceFile()
{
    ::close(fd_);
}

size_t SourceFile::read(unsigned char* buffer, size_t capacity)
{
    size_t filled = 0;
    while (filled < capacity) {
        // A short read is not the end: 60 of 100 bytes makes the next call ask for 40; just 0 ends
        // the loop early.
        const ssize_t n = ::read(fd_, buffer + filled, capacity - filled);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwReadFailure(path_, errno);
        }
        if (n == 0)
            break;
        filled += static_cast<size_t>(n);
    }
    return filled;
}

void SourceFile::check(const QString& path)
{
    SourceFile probe(path);
}

} // namespace qen
