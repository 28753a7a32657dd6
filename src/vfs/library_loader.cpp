#include "vfs/library_loader.h"

#include "platform/library.h"
#include "vfs/virtual_files.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace qen {

namespace {

bool isBareName(const QString& name)
{
    return !name.contains(u'/') && !name.contains(u'\\');
}

struct Resolved {
    const platform::MemoryFile* virtualFile = nullptr; // loaded from memory when set
    QString target;                                    // what the system's loader gets otherwise
    QString shown;                                     // how the loader's messages name it
};

// Where a name leads before the system's own search: a virtual file by its
// own path, or, for a bare name, the executable's folder (virtual or real).
Resolved resolve(const QString& nameOrPath)
{
    if (const platform::MemoryFile* file = VirtualFiles::find(nameOrPath))
        return {file, {}, nameOrPath};
    if (isBareName(nameOrPath)) {
        const QString besideExecutable = QDir::toNativeSeparators(executableFolder() + u'/' + nameOrPath);
        if (const platform::MemoryFile* file = VirtualFiles::find(besideExecutable))
            return {file, {}, besideExecutable};
        if (QFileInfo(besideExecutable).isFile())
            return {nullptr, besideExecutable, besideExecutable};
    }
    return {nullptr, nameOrPath, nameOrPath};
}

void report(LibraryLoadError* error, LibraryLoadError value)
{
    if (error)
        *error = std::move(value);
}

} // namespace

void* loadLibrary(const QString& nameOrPath, LibraryLoadError* error)
{
    const LibraryLoadError missing {ENOENT, QString::fromLocal8Bit(std::strerror(ENOENT))};
    if (nameOrPath.isEmpty()) {
        report(error, missing); // the system's loaders take an empty name for the program itself
        return nullptr;
    }
    const Resolved resolved = resolve(nameOrPath);
#ifndef Q_OS_WIN
    // Said plainly, before the loader's longer text.
    if (!resolved.virtualFile && resolved.target.contains(u'/') && !QFileInfo::exists(resolved.target)) {
        report(error, missing);
        return nullptr;
    }
#endif
    auto library = std::make_unique<platform::Library>();
    std::string text;
    const std::error_code failure = resolved.virtualFile
        ? library->load(*resolved.virtualFile, resolved.shown.toStdString(), text)
        : library->load(resolved.target.toStdString(), text);
    if (failure) {
        report(error, {failure.value(), QString::fromStdString(text)});
        return nullptr;
    }
    return library.release();
}

void* librarySymbol(void* handle, const char* name)
{
    if (!handle || !name)
        return nullptr;
    return static_cast<platform::Library*>(handle)->symbol(name);
}

void unloadLibrary(void* handle)
{
    delete static_cast<platform::Library*>(handle);
}

} // namespace qen
