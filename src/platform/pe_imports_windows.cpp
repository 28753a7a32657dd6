#include "platform/pe_imports_windows.h"

#include "platform/pe_load_error_windows.h"
#include "platform/pe_mapped_image_windows.h"
#include "platform/system_error_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ranges>

namespace qen::platform::pe {

ImportedModules::~ImportedModules()
{
    for (HMODULE module : std::views::reverse(modules_))
        ::FreeLibrary(module);
}

HMODULE ImportedModules::load(const std::string& name)
{
    const std::lock_guard lock(mutex_);
    modules_.reserve(modules_.size() + 1); // so that a loaded module is never lost
    const HMODULE module = ::LoadLibraryA(name.c_str());
    if (!module) {
        const std::error_code error = lastSystemError();
        fail(static_cast<DWORD>(error.value()), "không nạp được thư viện " + name + " mà nó cần: " + systemText(error));
    }
    modules_.push_back(module);
    return module;
}

FARPROC importedEntry(HMODULE module, const std::string& moduleName, const std::string& name)
{
    FARPROC entry = nullptr;
    if (name.size() > 1 && name[0] == '#')
        entry = ::GetProcAddress(module, MAKEINTRESOURCEA(std::strtoul(name.c_str() + 1, nullptr, 10)));
    else
        entry = ::GetProcAddress(module, name.c_str());
    if (!entry)
        fail(ERROR_PROC_NOT_FOUND, "thư viện " + moduleName + " không có lối vào " + name + " mà nó cần");
    return entry;
}

namespace {

// What one entry of a lookup table names: an ordinal, or a hint and a name.
std::string entryName(const MappedImage& image, ULONG_PTR entry)
{
    if (IMAGE_SNAP_BY_ORDINAL(entry))
        return '#' + std::to_string(IMAGE_ORDINAL(entry));
    const std::uint64_t hintAndName = entry & 0x7fffffff; // an offset of 31 bits
    return image.textAt(hintAndName + offsetof(IMAGE_IMPORT_BY_NAME, Name));
}

void resolve(MappedImage& image, const IMAGE_IMPORT_DESCRIPTOR& from, ImportedModules& modules)
{
    const std::string moduleName = image.textAt(from.Name);
    const HMODULE module = modules.load(moduleName);
    // The names are in the lookup table; old linkers left it out and named them in the address table.
    const DWORD lookup = from.OriginalFirstThunk != 0 ? from.OriginalFirstThunk : from.FirstThunk;
    for (std::uint64_t i = 0;; ++i) {
        const ULONG_PTR entry = *image.at<const ULONG_PTR>(lookup + i * sizeof(ULONG_PTR));
        if (entry == 0)
            return;
        const FARPROC address = importedEntry(module, moduleName, entryName(image, entry));
        *image.at<ULONG_PTR>(from.FirstThunk + i * sizeof(ULONG_PTR)) = reinterpret_cast<ULONG_PTR>(address);
    }
}

} // namespace

void resolveImports(MappedImage& image, ImportedModules& modules)
{
    const IMAGE_DATA_DIRECTORY& table = image.directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    if (table.VirtualAddress == 0)
        return;
    // Descriptors until one of zeros. Delay-loaded imports need nothing here:
    // the image's own helper resolves them through LoadLibrary when first called.
    for (std::uint64_t at = table.VirtualAddress;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const IMAGE_IMPORT_DESCRIPTOR& d = *image.at<const IMAGE_IMPORT_DESCRIPTOR>(at);
        if (d.Name == 0 && d.FirstThunk == 0)
            return;
        resolve(image, d, modules);
    }
}

} // namespace qen::platform::pe
