#include "file_copy.h"

#include "durable_file.h"
#include "errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <vector>

namespace qen {

namespace {

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Small enough that a window fed by onChunk stays alive on a slow disk.
constexpr size_t kChunkBytes = size_t(32) << 20;

// 0 once the whole file is copied; otherwise the error, `reading` telling
// whether the source gave it.
int copyContent(int in, int out, off_t size, const std::function<void()>& onChunk, bool& reading)
{
    // In-kernel copy first; plain read/write where the file system refuses it.
    off_t done = 0;
    while (done < size) {
        const size_t want = std::min(kChunkBytes, static_cast<size_t>(size - done));
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, want, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
        if (onChunk)
            onChunk();
    }
    if (done == size)
        return 0;
    reading = true;
    if (::lseek(in, done, SEEK_SET) < 0)
        return errno;
    reading = false;
    if (::lseek(out, done, SEEK_SET) < 0)
        return errno;
    std::vector<char> buf(1 << 20);
    for (size_t sinceChunk = 0;;) {
        const ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reading = true;
            return errno;
        }
        if (n == 0)
            return 0;
        for (ssize_t off = 0; off < n;) {
            const ssize_t w = ::write(out, buf.data() + off, static_cast<size_t>(n - off));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return w < 0 ? errno : EIO;
            off += w;
        }
        sinceChunk += static_cast<size_t>(n);
        if (sinceChunk >= kChunkBytes && onChunk) {
            sinceChunk = 0;
            onChunk();
        }
    }
}

// Gives the finished copy its name without ever replacing a file there.
bool putInPlace(const QByteArray& temp, const QByteArray& target)
{
    if (::link(temp.constData(), target.constData()) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // File systems without hard links.
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat st {};
    if (::lstat(target.constData(), &st) == 0)
        return false;
    return ::rename(temp.constData(), target.constData()) == 0;
}

const QByteArray kTemporarySuffix = ".copying-";

// The lock that marks a copy as alive, waited for a second at most.
bool lockAlive(int fd)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true; // a file system without locks: nothing marks orphans there either
        ::usleep(10000);
    }
    return false;
}

// A copy that a killed run left behind: its writer held a lock on it while it
// lived, so a temporary file nobody holds is an orphan. One still being
// written by another run keeps its lock and stays.
void removeOrphanedCopies(const QString& target)
{
    const QFileInfo info(target);
    const QString prefix = info.fileName() + QString::fromLatin1(kTemporarySuffix);
    const QStringList names = QDir(info.absolutePath()).entryList({prefix + QStringLiteral("??????")},
                                                                  QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QByteArray path = QFile::encodeName(info.absolutePath() + u'/' + name);
        Fd fd{::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
        if (fd.fd >= 0 && ::flock(fd.fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
    }
}

} // namespace

bool copyFileNoReplace(const QString& from, const QString& to, const std::function<void()>& onChunk, QString* why)
{
    const auto failed = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    const auto systemText = [](int err) { return QString::fromStdString(std::generic_category().message(err)); };
    // A missing file or folder is the caller's to tell in its own words.
    const auto missing = [](int err) { return err == ENOENT || err == ENOTDIR; };

    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    Fd in{::open(source.constData(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0)
        return missing(errno) ? false : failed(QStringLiteral("không đọc được %1: %2").arg(from, systemText(errno)));
    struct stat st {};
    if (::fstat(in.fd, &st) != 0)
        return failed(QStringLiteral("không đọc được %1: %2").arg(from, systemText(errno)));
    if (!S_ISREG(st.st_mode))
        return false;

    removeOrphanedCopies(to);
    QByteArray temp = target + kTemporarySuffix + "XXXXXX";
    Fd out{::mkostemp(temp.data(), O_CLOEXEC)};
    if (out.fd < 0)
        return missing(errno) ? false
                              : failed(QStringLiteral("không tạo được file trong thư mục %1: %2")
                                           .arg(QFileInfo(to).absolutePath(), systemText(errno)));
    const QString tempPath = QFile::decodeName(temp);
    // Held until closed: this copy is alive. Another run looking for orphans
    // holds a name this fresh for a moment at most, then removes it; a copy
    // whose file went that way could not take its name anyway.
    if (!lockAlive(out.fd)) {
        ::unlink(temp.constData());
        return failed(QStringLiteral("file %1 bị một lần chạy khác giữ").arg(tempPath));
    }
    // The working copy is changed later, whatever the master's own mode.
    ::fchmod(out.fd, (st.st_mode & 0777) | S_IRUSR | S_IWUSR);
    bool reading = false;
    if (const int err = copyContent(in.fd, out.fd, st.st_size, onChunk, reading)) {
        ::unlink(temp.constData());
        return failed(QStringLiteral("không %1 được %2: %3")
                          .arg(reading ? QStringLiteral("đọc") : QStringLiteral("ghi"), reading ? from : tempPath,
                               systemText(err)));
    }
    // On the device before it takes its name, and the name after it took it:
    // the list opens on it next and the operator works on it from then on.
    // It stays open, and so locked, until it has its name.
    try {
        flushFile(out.fd, tempPath);
    } catch (const Error& e) {
        ::unlink(temp.constData());
        return failed(e.text());
    }
    if (!putInPlace(temp, target)) {
        const int err = errno;
        ::unlink(temp.constData());
        if (err == EEXIST)
            return false; // the file there stays as it is
        return failed(QStringLiteral("không đổi được tên %1 thành %2: %3").arg(tempPath, to, systemText(err)));
    }
    ::unlink(temp.constData());
    const int closed = ::close(out.fd);
    const int closeError = errno;
    out.fd = -1;
    try {
        if (closed != 0)
            throw Error(QStringLiteral("không ghi được %1: %2").arg(to, systemText(closeError)));
        flushFolder(QFileInfo(to).absolutePath());
    } catch (const Error& e) {
        // A name that may not outlast a power loss is no working copy to build on.
        ::unlink(target.constData());
        return failed(e.text());
    }
    return true;
}

} // namespace qen
