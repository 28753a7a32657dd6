/*
 * Opens a Firebird client library on first request and keeps its master interface in a
 * process-wide map, so later calls with that name get the same pointer. A failed load leaves no
 * entry, so the next call tries again.
 */
#include "fb_client_library.h"

#include "client_library_loader.h"
#include "services_backend.h"

#include <firebird/Interface.h>

#include <map>
#include <mutex>

namespace qen::script {

Firebird::IMaster* clientMaster(const std::string& name)
{
    static std::mutex guard;
    static std::map<std::string, Firebird::IMaster*> loaded;

    // Held during the load too, so two threads cannot both open the same name.
    const std::lock_guard<std::mutex> lock(guard);
    if (const auto it = loaded.find(name); it != loaded.end())
        return it->second;

    std::string why;
    loader::Handle handle = loader::open(name, why);
    if (!handle)
        throw BackendError("không nạp được thư viện máy khách \"" + name + "\": " + (why.empty() ? "lỗi không rõ" : why));
    // Declared by Firebird's header with the platform's calling convention (stdcall on 32-bit Windows).
    using GetMaster = decltype(&Firebird::fb_get_master_interface);
    auto getMaster = reinterpret_cast<GetMaster>(loader::symbol(handle, "fb_get_master_interface"));
    Firebird::IMaster* master = getMaster ? getMaster() : nullptr;
    if (!master) {
        loader::close(handle); // nothing of it has run yet
        throw BackendError("\"" + name + "\" không phải thư viện máy khách Firebird");
    }
    // Keyed by the name as written: a bare name and a path get separate entries.
    loaded.emplace(name, master);
    return master;
}

} // namespace qen::script
