#pragma once

#include "platform/memory_file.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace qen::platform {

namespace pe {
class Module;
}

// The bytes themselves, which our loader maps, and the library made of them
// while one is loaded, so that loading the file again shares it.
struct MemoryFile::Content {
    std::vector<std::byte> bytes;
    std::weak_ptr<pe::Module> loaded; // under library_windows.cpp's lock
};

} // namespace qen::platform
