#include "vfs/virtual_files.h"

#include "platform/executable_path.h"
#include "platform/memory_file.h"

#include <QDir>
#include <QHash>

#include <memory>
#include <mutex>

namespace qen {

namespace {

struct Registry {
    std::mutex mutex;
    QHash<QString, std::shared_ptr<platform::MemoryFile>> files;
};

Registry& registry()
{
    static Registry* instance = new Registry; // never freed: the files live as long as the process
    return *instance;
}

QString keyOf(const QString& path)
{
#ifdef Q_OS_WIN
    // C:\a\..\B.dll and c:/b.DLL name one file there.
    return QDir::cleanPath(QDir::fromNativeSeparators(path)).toCaseFolded();
#else
    return path.startsWith(u'/') ? QDir::cleanPath(path) : path;
#endif
}

std::shared_ptr<platform::MemoryFile> lookUp(const QString& path)
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    return r.files.value(keyOf(path));
}

} // namespace

platform::MemoryFile* VirtualFiles::create(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    const QString key = keyOf(path);
    if (r.files.contains(key))
        return nullptr; // created only once, like a file made with "create new"
    auto file = std::make_shared<platform::MemoryFile>();
    if (file->create())
        return nullptr;
    r.files.insert(key, file);
    return file.get();
}

bool VirtualFiles::exists(const QString& path)
{
    return lookUp(path) != nullptr;
}

const platform::MemoryFile* VirtualFiles::find(const QString& path)
{
    return lookUp(path).get(); // the registry keeps it for the process's lifetime
}

QByteArray VirtualFiles::contents(const QString& path)
{
    const std::shared_ptr<platform::MemoryFile> file = lookUp(path);
    QByteArray bytes;
    if (!file)
        return bytes;
    bytes.resize(static_cast<qsizetype>(file->size()));
    std::size_t got = 0;
    if (file->read(0, bytes.data(), static_cast<std::size_t>(bytes.size()), got))
        got = 0;
    bytes.truncate(static_cast<qsizetype>(got));
    return bytes;
}

QString executableFolder()
{
    const QString exe = QDir::fromNativeSeparators(QString::fromStdString(platform::executablePath()));
    if (exe.isEmpty())
        return QDir::currentPath();
    return QDir::toNativeSeparators(exe.left(exe.lastIndexOf(u'/')));
}

} // namespace qen
