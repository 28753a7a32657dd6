#include "platform/pe_file_image_windows.h"

#include "platform/pe_load_error_windows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace qen::platform::pe {

namespace {

#if defined(_WIN64)
constexpr WORD kMachine = IMAGE_FILE_MACHINE_AMD64;
constexpr const char* kMachineName = "x86-64";
#else
constexpr WORD kMachine = IMAGE_FILE_MACHINE_I386;
constexpr const char* kMachineName = "x86";
#endif
constexpr std::uint64_t kLargestImage = 1ull << 30;

template <class T>
T readAt(std::span<const std::byte> bytes, std::uint64_t offset, const char* what)
{
    T value {};
    if (offset > bytes.size() || bytes.size() - offset < sizeof value)
        malformed(std::string("tệp bị cắt: thiếu ") + what);
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

std::string hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

DWORD pageSize()
{
    SYSTEM_INFO info {};
    ::GetSystemInfo(&info);
    return info.dwPageSize;
}

} // namespace

DWORD FileImage::memorySize(const IMAGE_SECTION_HEADER& section)
{
    return section.Misc.VirtualSize != 0 ? section.Misc.VirtualSize : section.SizeOfRawData;
}

std::string FileImage::nameOf(const IMAGE_SECTION_HEADER& section)
{
    const auto* name = reinterpret_cast<const char*>(section.Name);
    return std::string(name, strnlen(name, IMAGE_SIZEOF_SHORT_NAME));
}

FileImage::FileImage(std::span<const std::byte> bytes) : bytes_(bytes)
{
    const auto dos = readAt<IMAGE_DOS_HEADER>(bytes, 0, "tiêu đề MZ");
    if (dos.e_magic != IMAGE_DOS_SIGNATURE)
        malformed("không phải tệp chương trình Windows (thiếu chữ ký MZ)");
    if (dos.e_lfanew <= 0)
        malformed("không phải tệp chương trình Windows (không có tiêu đề PE)");
    const std::uint64_t at = static_cast<std::uint64_t>(dos.e_lfanew);
    if (readAt<DWORD>(bytes, at, "chữ ký PE") != IMAGE_NT_SIGNATURE)
        malformed("không phải tệp chương trình Windows (thiếu chữ ký PE)");
    headers_.FileHeader = readAt<IMAGE_FILE_HEADER>(bytes, at + 4, "tiêu đề tệp PE");
    const IMAGE_FILE_HEADER& file = headers_.FileHeader;
    if (file.Machine != kMachine)
        malformed("thư viện cho máy " + hex(file.Machine) + ", không phải " + kMachineName);
    if ((file.Characteristics & IMAGE_FILE_DLL) == 0 || (file.Characteristics & IMAGE_FILE_EXECUTABLE_IMAGE) == 0)
        malformed("không phải thư viện DLL");

    // The optional header may be shorter than ours (fewer data directories): the rest stays 0.
    const std::uint64_t optionalAt = at + 4 + sizeof(IMAGE_FILE_HEADER);
    const std::size_t fixedPart = offsetof(IMAGE_OPTIONAL_HEADER, DataDirectory);
    if (file.SizeOfOptionalHeader < fixedPart || optionalAt + file.SizeOfOptionalHeader > bytes.size())
        malformed("tiêu đề PE bị cắt");
    std::memcpy(&headers_.OptionalHeader, bytes.data() + optionalAt,
                std::min<std::size_t>(file.SizeOfOptionalHeader, sizeof headers_.OptionalHeader));
    IMAGE_OPTIONAL_HEADER& optional = headers_.OptionalHeader;
    if (optional.Magic != IMAGE_NT_OPTIONAL_HDR_MAGIC)
        malformed("tiêu đề PE không phải của " + std::string(kMachineName));
    const std::size_t directories = (file.SizeOfOptionalHeader - fixedPart) / sizeof(IMAGE_DATA_DIRECTORY);
    for (std::size_t i = std::min<std::size_t>(directories, optional.NumberOfRvaAndSizes);
         i < IMAGE_NUMBEROF_DIRECTORY_ENTRIES; ++i)
        optional.DataDirectory[i] = {};

    const DWORD alignment = optional.SectionAlignment;
    if (alignment < pageSize() || (alignment & (alignment - 1)) != 0)
        malformed("đoạn căn theo " + std::to_string(alignment) + " byte, nhỏ hơn một trang bộ nhớ");
    if (optional.SizeOfImage == 0 || optional.SizeOfImage > kLargestImage)
        malformed("kích thước ảnh " + std::to_string(optional.SizeOfImage) + " byte không dùng được");
    if (optional.SizeOfHeaders > bytes.size() || optional.SizeOfHeaders > optional.SizeOfImage)
        malformed("tiêu đề dài hơn tệp hoặc ảnh");

    const std::uint64_t tableAt = optionalAt + file.SizeOfOptionalHeader;
    sections_.resize(file.NumberOfSections);
    if (tableAt + sections_.size() * sizeof(IMAGE_SECTION_HEADER) > bytes.size())
        malformed("bảng đoạn bị cắt");
    std::memcpy(sections_.data(), bytes.data() + tableAt, sections_.size() * sizeof(IMAGE_SECTION_HEADER));
    for (const IMAGE_SECTION_HEADER& s : sections_) {
        const std::uint64_t memoryEnd = std::uint64_t(s.VirtualAddress) + memorySize(s);
        if (s.VirtualAddress < optional.SizeOfHeaders || s.VirtualAddress % alignment != 0
            || memoryEnd > optional.SizeOfImage)
            malformed("đoạn " + nameOf(s) + " nằm ngoài ảnh");
        const std::uint64_t raw = std::min(s.SizeOfRawData, memorySize(s));
        if (raw > 0 && std::uint64_t(s.PointerToRawData) + raw > bytes.size())
            malformed("đoạn " + nameOf(s) + " nằm ngoài tệp");
    }
}

} // namespace qen::platform::pe
