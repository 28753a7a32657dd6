#include "platform/pe_mapped_image_windows.h"

#include "platform/pe_file_image_windows.h"
#include "platform/pe_load_error_windows.h"
#include "platform/system_error_text.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace qen::platform::pe {

namespace {

// An image that may move (DYNAMIC_BASE) goes where the system puts new memory,
// as the system's loader places it elsewhere each time; one that asks for its
// address gets it when that is free. Either is relocated to where it lands.
std::byte* reserve(const IMAGE_OPTIONAL_HEADER& optional, std::size_t size)
{
    void* at = nullptr;
    if ((optional.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE) == 0)
        at = ::VirtualAlloc(reinterpret_cast<void*>(static_cast<std::uintptr_t>(optional.ImageBase)), size,
                            MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!at)
        at = ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!at) {
        const std::error_code error = lastSystemError();
        fail(static_cast<DWORD>(error.value()),
             "không có chỗ trong bộ nhớ cho ảnh " + std::to_string(size) + " byte: " + systemText(error));
    }
    return static_cast<std::byte*>(at);
}

} // namespace

MappedImage::MappedImage(const FileImage& file) : headers_(file.headers())
{
    const IMAGE_OPTIONAL_HEADER& optional = file.headers().OptionalHeader;
    size_ = optional.SizeOfImage;
    base_ = reserve(optional, size_);
    // Fresh pages are zero: what a section holds beyond its raw data (.bss) stays so.
    std::memcpy(base_, file.bytes().data(), optional.SizeOfHeaders);
    for (const IMAGE_SECTION_HEADER& s : file.sections()) {
        const std::size_t raw = std::min(s.SizeOfRawData, FileImage::memorySize(s));
        if (raw > 0)
            std::memcpy(base_ + s.VirtualAddress, file.bytes().data() + s.PointerToRawData, raw);
    }
}

MappedImage::~MappedImage()
{
    ::VirtualFree(base_, 0, MEM_RELEASE);
}

const IMAGE_DATA_DIRECTORY& MappedImage::directory(unsigned index) const
{
    static const IMAGE_DATA_DIRECTORY none {};
    return index < IMAGE_NUMBEROF_DIRECTORY_ENTRIES ? headers_.OptionalHeader.DataDirectory[index] : none;
}

std::uintptr_t MappedImage::delta() const
{
    return reinterpret_cast<std::uintptr_t>(base_) - static_cast<std::uintptr_t>(headers().OptionalHeader.ImageBase);
}

std::uint64_t MappedImage::rvaOf(std::uintptr_t address) const
{
    const auto base = reinterpret_cast<std::uintptr_t>(base_);
    if (address < base || address - base >= size_)
        malformed("địa chỉ " + std::to_string(address) + " nằm ngoài ảnh");
    return address - base;
}

const char* MappedImage::textAt(std::uint64_t rva) const
{
    if (rva >= size_)
        throwOutside(rva);
    const auto* text = reinterpret_cast<const char*>(base_ + rva);
    if (!std::memchr(text, '\0', size_ - rva))
        throwOutside(rva);
    return text;
}

void MappedImage::throwOutside(std::uint64_t rva)
{
    malformed("bảng ở " + std::to_string(rva) + " vượt ra ngoài ảnh");
}

} // namespace qen::platform::pe
