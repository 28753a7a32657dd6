#include "platform/pe_steps_windows.h"

#include "platform/pe_file_image_windows.h"
#include "platform/pe_load_error_windows.h"
#include "platform/pe_mapped_image_windows.h"
#include "platform/system_error_text.h"

#include <algorithm>
#include <cstdint>

namespace qen::platform::pe {

namespace {

DWORD accessFor(DWORD characteristics)
{
    const bool execute = characteristics & IMAGE_SCN_MEM_EXECUTE;
    const bool read = characteristics & IMAGE_SCN_MEM_READ;
    const bool write = characteristics & IMAGE_SCN_MEM_WRITE;
    if (execute)
        return write ? PAGE_EXECUTE_READWRITE : read ? PAGE_EXECUTE_READ : PAGE_EXECUTE;
    if (write)
        return PAGE_READWRITE;
    return read ? PAGE_READONLY : PAGE_NOACCESS;
}

void protect(const MappedImage& image, std::uint64_t rva, std::uint64_t size, DWORD access, const std::string& what)
{
    DWORD before = 0;
    if (size > 0 && !::VirtualProtect(image.base() + rva, size, access, &before)) {
        const std::error_code error = lastSystemError();
        fail(static_cast<DWORD>(error.value()), "không đặt được quyền cho " + what + ": " + systemText(error));
    }
}

std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

} // namespace

void protectSections(const MappedImage& image, std::span<const IMAGE_SECTION_HEADER> sections)
{
    const IMAGE_OPTIONAL_HEADER& optional = image.headers().OptionalHeader;
    const DWORD alignment = optional.SectionAlignment;
    protect(image, 0, optional.SizeOfHeaders, PAGE_READONLY, "tiêu đề");
    for (const IMAGE_SECTION_HEADER& s : sections) {
        // Sections begin on pages of their own (alignment >= a page), so each range is its own.
        const std::uint64_t size = std::min<std::uint64_t>(alignUp(FileImage::memorySize(s), alignment),
                                                           image.size() - s.VirtualAddress);
        protect(image, s.VirtualAddress, size, accessFor(s.Characteristics), "đoạn " + FileImage::nameOf(s));
    }
    ::FlushInstructionCache(::GetCurrentProcess(), image.base(), image.size());
}

} // namespace qen::platform::pe
