/*
 * Implements the loader with dlopen; RTLD_NOW binds symbols while loading, so an unresolved one
 * fails in open with a reason instead of at a later call.
 */
#include "client_library_loader.h"

#include <dlfcn.h>

namespace qen::script::loader {

Handle open(const std::string& name, std::string& why)
{
    void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        why = reason ? reason : "";
    }
    return handle;
}

void* symbol(Handle library, const char* name)
{
    return ::dlsym(library, name);
}

void close(Handle library)
{
    ::dlclose(library);
}

} // namespace qen::script::loader
