#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

namespace qen::platform::pe {

class MappedImage;

// The system libraries a loaded image holds: those it imports from, and
// those its forwarded exports lead to. Each was loaded by LoadLibrary and is
// freed with the object, last first.
class ImportedModules {
public:
    ImportedModules() = default;
    ~ImportedModules();
    ImportedModules(const ImportedModules&) = delete;
    ImportedModules& operator=(const ImportedModules&) = delete;

    // Loads the library by its name in the image (LoadLibraryA, the system's
    // search); raises LoadError naming it when it cannot.
    HMODULE load(const std::string& name);

private:
    std::mutex mutex_; // forwarders are looked up on any thread
    std::vector<HMODULE> modules_;
};

// The entry point a library exports by name, or by ordinal when name is
// "#<number>", as GetProcAddress finds it; raises LoadError when it has none.
FARPROC importedEntry(HMODULE module, const std::string& moduleName, const std::string& name);

// Fills the image's import address tables with the entry points it asks for.
void resolveImports(MappedImage& image, ImportedModules& modules);

} // namespace qen::platform::pe
