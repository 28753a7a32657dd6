#include "virtual_files.h"

#include <QDir>
#include <QHash>

#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace qen {

namespace {

struct Registry {
    std::mutex mutex;
    QHash<QString, int> descriptors; // key -> memfd held for the process's lifetime
};

Registry& registry()
{
    static Registry* instance = new Registry; // never freed: the files live as long as the process
    return *instance;
}

QString keyOf(const QString& path)
{
    return path.startsWith(u'/') ? QDir::cleanPath(path) : path;
}

} // namespace

int VirtualFiles::create(const QString& path)
{
    if (path.isEmpty())
        return -1;
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    const QString key = keyOf(path);
    if (r.descriptors.contains(key))
        return -1; // created only once, like a file made with "create new"

    const int fd = ::memfd_create("qen-virtual-file", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    // The writer gets its own handle so that closing it keeps the file.
    const int writer = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (writer < 0) {
        ::close(fd);
        return -1;
    }
    r.descriptors.insert(key, fd);
    return writer;
}

bool VirtualFiles::exists(const QString& path)
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    return r.descriptors.contains(keyOf(path));
}

QString VirtualFiles::systemPath(const QString& path)
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    const auto it = r.descriptors.constFind(keyOf(path));
    if (it == r.descriptors.constEnd())
        return {};
    return QStringLiteral("/proc/self/fd/%1").arg(*it);
}

QString executableFolder()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return QDir::currentPath();
    const QString exe = QString::fromLocal8Bit(buffer, n);
    return exe.left(exe.lastIndexOf(u'/'));
}

} // namespace qen
