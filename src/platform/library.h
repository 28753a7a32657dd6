#pragma once

#include <memory>
#include <string>
#include <system_error>

namespace qen::platform {

class MemoryFile;

// From here on a library asked for by a bare name, by us or by a library we
// load (Firebird looks for its ICU so), comes from the program's folder or
// the system's own: Windows would search the folder the program was started
// from and PATH too, and a file put there under such a name would run inside
// the program. Call it first in main, before any library is loaded at run
// time. POSIX's loader never looks in those places: nothing to do there.
void restrictLibrarySearch();

// A library loaded into this process, unloaded when the object goes (or by
// unload()). Either by the system's own loader from a file, or from the image
// a memory file holds, with nothing written to disk: on POSIX the system's
// loader opens the memory file's descriptor; on Windows our own loader
// (pe_*_windows.cpp) maps the image, resolves its imports, registers its
// unwind tables and calls its TLS callbacks and DllMain, as the system's
// would. Loading one memory file twice gives the same library, counted, as
// the system's loader does for one file.
// Failures come back as the system's error (POSIX: errno-like, ENOEXEC for
// no library; Windows: ERROR_BAD_EXE_FORMAT, ERROR_MOD_NOT_FOUND, ...) with a
// text in UTF-8 that names the library; none throws.
class Library {
public:
    Library();
    ~Library();
    Library(Library&& other) noexcept;
    Library& operator=(Library&& other) noexcept;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // A path, or a bare name for the system's search (UTF-8).
    std::error_code load(const std::string& nameOrPath, std::string& text);
    // The image in image; name is how texts call it.
    std::error_code load(const MemoryFile& image, const std::string& name, std::string& text);

    bool isLoaded() const;
    // The exported entry point or data of that name, or nullptr.
    void* symbol(const char* name) const;
    void unload();

private:
    struct Loaded; // what each platform holds for a loaded library
    std::shared_ptr<Loaded> loaded_;
};

} // namespace qen::platform
