#include "vfs/script_library_provisioning.h"

#include "common/errors.h"
#include "vfs/handle_stream.h"
#include "vfs/virtual_files.h"

#include <QDir>
#include <QFile>

namespace qen {

namespace {

const QString kResourceName = QStringLiteral("MYDLL");
const QString kResourcePath = QStringLiteral(":/DLL/MYDLL");

} // namespace

QStringList scriptLibraryPaths()
{
    // On Linux the first path is a key only: there is no drive C:, and nothing loads it.
    return {QStringLiteral("C:\\IBEScript.dll"), QDir::toNativeSeparators(executableFolder() + QStringLiteral("/IBEScript.dll"))};
}

void provisionScriptLibrary(const QStringList& paths)
{
    for (const QString& path : paths) {
        HandleStream target(VirtualFiles::create(path));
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
