/*
 * Loads a Firebird client library by name through dlopen and gives out its master interface.
 * Successes are remembered by name, so a later call gets the same pointer, while a name that
 * failed is tried afresh.
 */
#include "client_library.h"

#include "errors.h"

#include <firebird/Interface.h>

#include <QHash>

#include <dlfcn.h>

namespace qen {

Firebird::IMaster* loadClientLibrary(const QString& name)
{
    // Handles are never closed: the engine keeps threads and state in there.
    static QHash<QString, Firebird::IMaster*> loaded;
    if (auto it = loaded.constFind(name); it != loaded.constEnd())
        return it.value();

    const QByteArray file = name.toLocal8Bit();
    // An empty name skips dlopen and ends in the same Error as a failed load.
    void* handle = file.isEmpty() ? nullptr : ::dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    using GetMaster = Firebird::IMaster* (*)();
    auto getMaster = handle ? reinterpret_cast<GetMaster>(::dlsym(handle, "fb_get_master_interface")) : nullptr;
    Firebird::IMaster* master = getMaster ? getMaster() : nullptr;
    if (!master) {
        if (handle)
            ::dlclose(handle);
        throw Error(QStringLiteral("Cannot load client library: ") + name);
    }
    loaded.insert(name, master);
    return master;
}

} // namespace qen
