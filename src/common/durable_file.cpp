#include "durable_file.h"

#include "errors.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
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

void flushFolder(const QString& folder)
{
    syncPath(folder.isEmpty() ? QStringLiteral(".") : folder, O_RDONLY | O_DIRECTORY, Flushed::Folder);
}

void renameDurably(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (std::rename(source.constData(), target.constData()) != 0)
        throw Error(QStringLiteral("Không đổi được tên %1 thành %2: %3")
                        .arg(from, to, QString::fromStdString(std::generic_category().message(errno))));
    try {
        flushFolder(QFileInfo(to).absolutePath());
    } catch (const Error& e) {
        if (std::rename(target.constData(), source.constData()) == 0 || ::unlink(target.constData()) == 0)
            throw;
        throw Error(QStringLiteral("%1; file %2 vẫn còn đó nhưng có thể không còn sau khi mất điện")
                        .arg(e.text(), to));
    }
}

void setFlushObserver(FlushObserver o)
{
    observer() = std::move(o);
}

} // namespace qen
