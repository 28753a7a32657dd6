#include "data/client_library.h"

#include "common/errors.h"
#include "platform/library.h"

#include <firebird/Interface.h>

#include <QHash>

namespace qen {

Firebird::IMaster* loadClientLibrary(const QString& name)
{
    // Never unloaded: the engine keeps threads and state in there.
    static QHash<QString, Firebird::IMaster*> loaded;
    if (auto it = loaded.constFind(name); it != loaded.constEnd())
        return it.value();

    auto* library = new platform::Library;
    std::string why;
    Firebird::IMaster* master = nullptr;
    if (!name.isEmpty() && !library->load(name.toStdString(), why)) {
        using GetMaster = Firebird::IMaster* (*)();
        if (auto getMaster = reinterpret_cast<GetMaster>(library->symbol("fb_get_master_interface")))
            master = getMaster();
    }
    if (!master) {
        delete library;
        throw Error(QStringLiteral("Cannot load client library: ") + name);
    }
    loaded.insert(name, master); // the library object is kept, on purpose, for the process's life
    return master;
}

} // namespace qen
