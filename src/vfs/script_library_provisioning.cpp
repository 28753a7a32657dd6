/*
 * Fills one virtual file per path with the library resource, by way of a descriptor that is closed
 * at the end of each pass.
 */
#include "script_library_provisioning.h"

#include "errors.h"
#include "handle_stream.h"
#include "virtual_files.h"

#include <QFile>

#include <unistd.h>

namespace qen {

namespace {

const QString kResourceName = QStringLiteral("MYDLL");
const QString kResourcePath = QStringLiteral(":/DLL/MYDLL");

class Handle {
public:
    explicit Handle(int fd) : fd_(fd) {}
    ~Handle()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

QStringList scriptLibraryPaths()
{
    // The first path is a key only: there is no drive C: here, and nothing loads it.
    return {QStringLiteral("C:\\IBEScript.dll"), executableFolder() + QStringLiteral("/IBEScript.dll")};
}

void provisionScriptLibrary(const QStringList& paths)
{
    for (const QString& path : paths) {
        // A path already registered gives -1, which copyFrom turns into a write error, so a second
        // run in the same process fails. Closing this handle keeps the file, since the registry
        // holds another descriptor.
        const Handle handle(VirtualFiles::create(path));
        HandleStream target(handle.get());
        QFile resource(kResourcePath);
        if (!resource.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Resource %1 not found").arg(kResourceName));
        target.copyFrom(resource);
    }
}

void provisionScriptLibrary()
{
    provisionScriptLibrary(scriptLibraryPaths());
}

} // namespace qen
