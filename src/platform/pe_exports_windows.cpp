#include "platform/pe_exports_windows.h"

#include "platform/pe_imports_windows.h"
#include "platform/pe_load_error_windows.h"
#include "platform/pe_mapped_image_windows.h"

#include <cstdint>
#include <cstring>

namespace qen::platform::pe {

namespace {

// "OTHER.Name" gives OTHER's Name; the module part has no extension, which LoadLibrary adds.
void* forwarded(ImportedModules& modules, const std::string& target)
{
    const std::size_t dot = target.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == target.size())
        malformed("lối vào chuyển tiếp \"" + target + "\" không đúng dạng MODULE.Tên");
    const std::string moduleName = target.substr(0, dot);
    const HMODULE module = modules.load(moduleName);
    return reinterpret_cast<void*>(importedEntry(module, moduleName, target.substr(dot + 1)));
}

} // namespace

void* exportedSymbol(const MappedImage& image, ImportedModules& modules, const char* name)
{
    const IMAGE_DATA_DIRECTORY& table = image.directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    if (table.VirtualAddress == 0 || !name)
        return nullptr;
    const auto& directory = *image.at<const IMAGE_EXPORT_DIRECTORY>(table.VirtualAddress);
    const auto* names = image.at<const DWORD>(directory.AddressOfNames, directory.NumberOfNames);
    const auto* ordinals = image.at<const WORD>(directory.AddressOfNameOrdinals, directory.NumberOfNames);
    const auto* functions = image.at<const DWORD>(directory.AddressOfFunctions, directory.NumberOfFunctions);
    // The names are sorted for a binary search, but a linker that did not sort
    // them would make one miss: a walk is never wrong, and the tables are short.
    for (DWORD i = 0; i < directory.NumberOfNames; ++i) {
        if (std::strcmp(image.textAt(names[i]), name) != 0)
            continue;
        if (ordinals[i] >= directory.NumberOfFunctions)
            malformed(std::string("lối vào ") + name + " trỏ ra ngoài bảng hàm");
        const DWORD rva = functions[ordinals[i]];
        // An address inside the export table itself is the text of a forwarder.
        if (rva >= table.VirtualAddress && rva - table.VirtualAddress < table.Size)
            return forwarded(modules, image.textAt(rva));
        return image.at<std::byte>(rva);
    }
    return nullptr;
}

} // namespace qen::platform::pe
