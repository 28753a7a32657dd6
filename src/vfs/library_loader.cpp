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

struct Resolved {
    QString target; // what dlopen gets
    QString shown;  // how the loader's messages name it
};

// Where a name leads before the system's own search: a virtual file by its
// own path, or, for a bare name, the executable's folder (virtual or real).
Resolved resolve(const QString& nameOrPath)
{
    if (const QString virtualPath = VirtualFiles::systemPath(nameOrPath); !virtualPath.isEmpty())
        return {virtualPath, nameOrPath};
    if (isBareName(nameOrPath)) {
        const QString besideExecutable = executableFolder() + u'/' + nameOrPath;
        if (const QString virtualPath = VirtualFiles::systemPath(besideExecutable); !virtualPath.isEmpty())
            return {virtualPath, besideExecutable};
        if (QFileInfo(besideExecutable).isFile())
            return {besideExecutable, besideExecutable};
    }
    return {nameOrPath, nameOrPath};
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
    const Resolved resolved = resolve(nameOrPath);
    if (resolved.target.contains(u'/') && !QFileInfo::exists(resolved.target)) {
        report(error, {ENOENT, QString::fromLocal8Bit(std::strerror(ENOENT))});
        return nullptr;
    }
    void* handle = ::dlopen(resolved.target.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        LibraryLoadError failure = describe(::dlerror());
        // The in-memory file's descriptor path means nothing to the operator.
        failure.text.replace(resolved.target, resolved.shown);
        report(error, std::move(failure));
    }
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
