/*
 * Loads a Firebird client library by name and returns its master interface, keeping one entry per
 * name for later calls. After a success the library stays loaded, so the interface pointer remains
 * usable; a failure is not remembered, and the next call tries again.
 */
#include "client_library.h"

#include "services_backend.h"

#include <firebird/Interface.h>

#include <map>
#include <mutex>

#include <dlfcn.h>

namespace qen::script {

Firebird::IMaster* clientMaster(const std::string& name)
{
    static std::mutex guard;
    static std::map<std::string, Firebird::IMaster*> loaded;

    // Held through the load as well, so two threads cannot load the same name side by side.
    const std::lock_guard<std::mutex> lock(guard);
    if (const auto it = loaded.find(name); it != loaded.end())
        return it->second;

    void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        throw BackendError("không nạp được thư viện máy khách \"" + name + "\": " + (why ? why : "lỗi không rõ"));
    }
    using GetMaster = Firebird::IMaster* (*)();
    auto getMaster = reinterpret_cast<GetMaster>(::dlsym(handle, "fb_get_master_interface"));
    Firebird::IMaster* master = getMaster ? getMaster() : nullptr;
    if (!master) {
        ::dlclose(handle); // nothing of it has run yet
        throw BackendError("\"" + name + "\" không phải thư viện máy khách Firebird");
    }
    loaded.emplace(name, master);
    return master;
}

} // namespace qen::script
