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

// Large enough for the device to write at its speed, small enough to report
// often on a slow one.
constexpr size_t kChunkBytes = size_t(16) << 20;

using Progress = std::function<void(qint64, qint64)>;

bool copyContent(int in, int out, off_t size, const Progress& progress)
{
    Writeback writeback(out);
    const auto wrote = [&](off_t end) {
        const off_t onDevice = writeback.advance(end);
        if (progress)
            progress(onDevice, size);
    };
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
        wrote(done);
    }
    if (done == size)
        return true;
    if (::lseek(in, done, SEEK_SET) < 0 || ::lseek(out, done, SEEK_SET) < 0)
        return false;
    std::vector<char> buf(1 << 20);
    for (size_t sinceChunk = 0;;) {
        const ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        for (ssize_t off = 0; off < n;) {
            const ssize_t w = ::write(out, buf.data() + off, static_cast<size_t>(n - off));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            off += w;
        }
        done += n;
        sinceChunk += static_cast<size_t>(n);
        if (sinceChunk >= kChunkBytes) {
            sinceChunk = 0;
            wrote(done);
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

bool copyFileNoReplace(const QString& from, const QString& to, const std::function<void(qint64, qint64)>& progress)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    Fd in{::open(source.constData(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0)
        return false;
    struct stat st {};
    if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;

    removeOrphanedCopies(to);
    QByteArray temp = target + kTemporarySuffix + "XXXXXX";
    Fd out{::mkostemp(temp.data(), O_CLOEXEC)};
    if (out.fd < 0)
        return false;
    ::flock(out.fd, LOCK_EX); // held until closed: this copy is alive
    // The working copy is changed later, whatever the master's own mode.
    ::fchmod(out.fd, (st.st_mode & 0777) | S_IRUSR | S_IWUSR);
    bool ok = copyContent(in.fd, out.fd, st.st_size, progress);
    // On the device before it takes its name, and the name after it took it:
    // the list opens on it next and the operator works on it from then on.
    // It stays open, and so locked, until it has its name.
    try {
        if (ok) {
            if (progress)
                progress(st.st_size, st.st_size);
            flushFile(out.fd, QFile::decodeName(temp));
        }
        ok = ok && putInPlace(temp, target);
        ::unlink(temp.constData());
        ok = ::close(out.fd) == 0 && ok;
        out.fd = -1;
        if (ok)
            flushFolder(QFileInfo(to).absolutePath());
    } catch (const Error&) {
        ::unlink(temp.constData());
        return false;
    }
    return ok;
}

} // namespace qen
