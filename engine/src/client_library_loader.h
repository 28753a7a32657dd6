#pragma once

// The platform's library loader, as the client library lookup needs it. One
// implementation per platform: client_library_posix.cpp, client_library_windows.cpp.

#include <string>

namespace qen::script::loader {

using Handle = void*;

// Loads `name`, a name for the system's search or a path (UTF-8). Returns
// null and puts the loader's own reason into `why` when it fails.
Handle open(const std::string& name, std::string& why);

// The address of an exported function, or null.
void* symbol(Handle library, const char* name);

void close(Handle library);

} // namespace qen::script::loader
