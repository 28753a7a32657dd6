#pragma once

#include <QString>

namespace qen {

// Why a library could not be loaded.
struct LibraryLoadError {
    int code = 0; // errno on POSIX (ENOEXEC: no library), the system's error on Windows; 0 when unknown
    QString text; // the system's text for it
};

// Loads a shared library. A path registered as a virtual file, and the bare
// name of one that lives in the executable's folder, are resolved to the
// in-memory file before the system's ordinary search, and loaded from memory
// (platform/library.h). Returns an owning handle for the two calls below,
// or nullptr on failure, filling *error when given.
void* loadLibrary(const QString& nameOrPath, LibraryLoadError* error);

// The entry point of that name, or nullptr.
void* librarySymbol(void* handle, const char* name);

void unloadLibrary(void* handle);

} // namespace qen
