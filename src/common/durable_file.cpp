#include "durable_file.h"

#include "errors.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qen {

namespace {

FlushObserver& observer()
{
    static FlushObserver o;
    return o;
}

void observed(Flushed what, const QString& path)
{
    if (observer())
        observer()(what, path);
}

[[noreturn]] void failed(const QString& path, int err)
{
    throw Error(QStringLiteral("Không ghi được xuống thiết bị: %1: %2")
                    .arg(path, QString::fromStdString(std::generic_category().message(err))));
}

void sync(int fd, const QString& path, Flushed what)
{
    while (::fsync(fd) != 0) {
        // Some file systems cannot flush a folder at all; they keep its names otherwise.
        if (what == Flushed::Folder && (errno == EINVAL || errno == ENOTSUP))
            return;
        if (errno != EINTR)
            failed(path, errno);
    }
}

void syncPath(const QString& path, int flags, Flushed what)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        failed(path, errno);
    try {
        sync(fd, path, what);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    observed(what, path);
}

} // namespace

void flushFile(int fd, const QString& path)
{
    sync(fd, path, Flushed::File);
    observed(Flushed::File, path);
}

void flushFile(const QString& path)
{
    syncPath(path, O_RDONLY, Flushed::File);
}

void flushFile(const QString& path, const std::function<void(qint64, qint64)>& progress)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        failed(path, errno);
    try {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            failed(path, errno);
        // All of it on its way at once, as fsync would, then waited for piece by piece.
        constexpr off_t kPiece = off_t(16) << 20;
        if (progress && st.st_size > kPiece &&
            ::sync_file_range(fd, 0, st.st_size, SYNC_FILE_RANGE_WRITE) == 0) {
            for (off_t end = 0; end < st.st_size;) {
                const off_t begin = end;
                end = std::min<off_t>(end + kPiece, st.st_size);
                if (::sync_file_range(fd, begin, end - begin,
                                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                          SYNC_FILE_RANGE_WAIT_AFTER) != 0)
                    break;
                progress(end, st.st_size);
            }
        }
        sync(fd, path, Flushed::File);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    observed(Flushed::File, path);
}

off_t Writeback::advance(off_t end)
{
    if (end <= started_)
        return onDevice_;
    ::sync_file_range(fd_, started_, end - started_, SYNC_FILE_RANGE_WRITE);
    if (started_ > onDevice_ &&
        ::sync_file_range(fd_, onDevice_, started_ - onDevice_,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) == 0)
        onDevice_ = started_;
    started_ = end;
    return onDevice_;
}

void flushFolder(const QString& folder)
{
    syncPath(folder.isEmpty() ? QStringLiteral(".") : folder, O_RDONLY | O_DIRECTORY, Flushed::Folder);
}

void renameDurably(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw Error(QStringLiteral("Không đổi được tên %1 thành %2: %3")
                        .arg(from, to, QString::fromStdString(std::generic_category().message(errno))));
    flushFolder(QFileInfo(to).absolutePath());
}

void setFlushObserver(FlushObserver o)
{
    observer() = std::move(o);
}

} // namespace qen
