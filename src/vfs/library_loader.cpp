#include "library_loader.h"

#include "virtual_files.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <dlfcn.h>

namespace qen {

namespace {

bool isBareName(const QString& name)
{
    return !name.contains(u'/') && !name.contains(u'\\');
}

// Where a name leads before the system's own search: a virtual file by its
// own path, or, for a bare name, the executable's folder (virtual or real).
QString resolve(const QString& nameOrPath)
{
    if (const QString virtualPath = VirtualFiles::systemPath(nameOrPath); !virtualPath.isEmpty())
        return virtualPath;
    if (isBareName(nameOrPath)) {
        const QString besideExecutable = executableFolder() + u'/' + nameOrPath;
        if (const QString virtualPath = VirtualFiles::systemPath(besideExecutable); !virtualPath.isEmpty())
            return virtualPath;
        if (QFileInfo(besideExecutable).isFile())
            return besideExecutable;
    }
    return nameOrPath;
}

// dlerror gives only a text; find the errno it ends with, so the caller gets
// a code as the system would report it.
LibraryLoadError describe(const char* dlText)
{
    const QString text = dlText ? QString::fromLocal8Bit(dlText) : QString();
    for (int code = 1; code < 134; ++code) {
        const QString systemText = QString::fromLocal8Bit(std::strerror(code));
        if (text.endsWith(QStringLiteral(": ") + systemText))
            return {code, systemText};
    }
    // Not a library the loader understands ("invalid ELF header", "file too short", ...).
    return {ENOEXEC, text};
}

void report(LibraryLoadError* error, LibraryLoadError value)
{
    if (error)
        *error = std::move(value);
}

} // namespace

void* loadLibrary(const QString& nameOrPath, LibraryLoadError* error)
{
    if (nameOrPath.isEmpty()) {
        report(error, {ENOENT, QString::fromLocal8Bit(std::strerror(ENOENT))});
        return nullptr;
    }
    const QString target = resolve(nameOrPath);
    const QByteArray encoded = target.toLocal8Bit();
    if (target.contains(u'/') && !QFileInfo::exists(target)) {
        report(error, {ENOENT, QString::fromLocal8Bit(std::strerror(ENOENT))});
        return nullptr;
    }
    void* handle = ::dlopen(encoded.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        report(error, describe(::dlerror()));
    return handle;
}

void* librarySymbol(void* handle, const char* name)
{
    if (!handle || !name)
        return nullptr;
    return ::dlsym(handle, name);
}

void unloadLibrary(void* handle)
{
    if (handle)
        ::dlclose(handle);
}

} // namespace qen
