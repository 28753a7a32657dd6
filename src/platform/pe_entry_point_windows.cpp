#include "platform/pe_steps_windows.h"

#include "platform/pe_mapped_image_windows.h"

#include <cstdint>

namespace qen::platform::pe {

EntryPoint entryPoint(const MappedImage& image)
{
    const DWORD rva = image.headers().OptionalHeader.AddressOfEntryPoint;
    if (rva == 0)
        return nullptr; // a library of data, or of code that needs no start
    return reinterpret_cast<EntryPoint>(reinterpret_cast<std::uintptr_t>(image.at<std::byte>(rva)));
}

} // namespace qen::platform::pe
