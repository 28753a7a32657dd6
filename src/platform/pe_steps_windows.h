#pragma once

#include <windows.h>

#include <span>
#include <vector>

namespace qen::platform::pe {

class MappedImage;

// The steps that make a mapped image runnable, in the order the loader takes
// them (pe_module_windows.cpp); each raises LoadError on what it cannot do.

// Adds the image's distance from its linked address to every address its
// base relocations name. An image that may not move and did is refused.
void applyRelocations(MappedImage& image);

// Gives each section the access its characteristics ask for (code
// executable, constants read-only) and the headers read-only.
void protectSections(const MappedImage& image, std::span<const IMAGE_SECTION_HEADER> sections);

// Refuses an image whose thread-local template holds more than mingw-w64's
// runtime puts there (one pointer of zeros): a library loaded from memory gets
// no static thread-local block (GCC's code for mingw-w64 keeps thread_local
// data through TlsAlloc, which needs none).
void checkThreadLocalTemplate(const MappedImage& image);

// The image's TLS callbacks, in the order they are called.
std::vector<PIMAGE_TLS_CALLBACK> tlsCallbacks(const MappedImage& image);

// The image's entry point (DllMain), or nullptr when it has none.
using EntryPoint = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);
EntryPoint entryPoint(const MappedImage& image);

} // namespace qen::platform::pe
