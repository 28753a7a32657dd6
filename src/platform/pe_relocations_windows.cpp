#include "platform/pe_steps_windows.h"

#include "platform/pe_load_error_windows.h"
#include "platform/pe_mapped_image_windows.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace qen::platform::pe {

namespace {

template <class T>
void add(std::byte* at, T amount)
{
    T value;
    std::memcpy(&value, at, sizeof value); // relocated fields need not be aligned
    value = static_cast<T>(value + amount);
    std::memcpy(at, &value, sizeof value);
}

// One fixup: type in the top 4 bits, offset in the page in the low 12.
void fix(MappedImage& image, DWORD page, WORD entry, std::uintptr_t delta)
{
    const unsigned type = entry >> 12;
    const std::uint64_t rva = std::uint64_t(page) + (entry & 0x0fff);
    switch (type) {
    case IMAGE_REL_BASED_ABSOLUTE: return; // padding
    case IMAGE_REL_BASED_HIGH: add<std::uint16_t>(image.at<std::byte>(rva, 2), static_cast<std::uint16_t>(delta >> 16)); return;
    case IMAGE_REL_BASED_LOW: add<std::uint16_t>(image.at<std::byte>(rva, 2), static_cast<std::uint16_t>(delta)); return;
    case IMAGE_REL_BASED_HIGHLOW: add<std::uint32_t>(image.at<std::byte>(rva, 4), static_cast<std::uint32_t>(delta)); return;
    case IMAGE_REL_BASED_DIR64: add<std::uint64_t>(image.at<std::byte>(rva, 8), static_cast<std::uint64_t>(delta)); return;
    default: malformed("kiểu dời địa chỉ " + std::to_string(type) + " không được hỗ trợ");
    }
}

} // namespace

void applyRelocations(MappedImage& image)
{
    const std::uintptr_t delta = image.delta();
    if (delta == 0)
        return;
    if (image.headers().FileHeader.Characteristics & IMAGE_FILE_RELOCS_STRIPPED)
        malformed("ảnh không dời được (không có bảng dời địa chỉ) và địa chỉ của nó đã bị chiếm");
    const IMAGE_DATA_DIRECTORY& table = image.directory(IMAGE_DIRECTORY_ENTRY_BASERELOC);
    image.at<std::byte>(table.VirtualAddress, table.Size);
    // Blocks of one page each: the page's offset, the block's size, then 16-bit entries.
    std::uint64_t offset = 0;
    while (table.Size - offset >= sizeof(IMAGE_BASE_RELOCATION)) {
        const auto* block = image.at<const IMAGE_BASE_RELOCATION>(table.VirtualAddress + offset);
        if (block->SizeOfBlock < sizeof(IMAGE_BASE_RELOCATION) || block->SizeOfBlock > table.Size - offset)
            malformed("bảng dời địa chỉ hỏng");
        const std::size_t entries = (block->SizeOfBlock - sizeof(IMAGE_BASE_RELOCATION)) / sizeof(WORD);
        const auto* first = image.at<const WORD>(table.VirtualAddress + offset + sizeof(IMAGE_BASE_RELOCATION), entries);
        for (std::size_t i = 0; i < entries; ++i)
            fix(image, block->VirtualAddress, first[i], delta);
        offset += block->SizeOfBlock;
    }
}

} // namespace qen::platform::pe
