#pragma once

#include <windows.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace qen::platform::pe {

// The headers of an image file, checked against the file's bytes before
// anything is mapped: a DLL for this machine, its headers and every
// section's raw data inside the file, every section inside the image's size.
// Raises LoadError otherwise.
class FileImage {
public:
    explicit FileImage(std::span<const std::byte> bytes);

    const IMAGE_NT_HEADERS& headers() const { return headers_; }
    std::span<const IMAGE_SECTION_HEADER> sections() const { return sections_; }
    std::span<const std::byte> bytes() const { return bytes_; }

    // What a section takes in memory: its virtual size, or its raw size when
    // the linker left the virtual size 0.
    static DWORD memorySize(const IMAGE_SECTION_HEADER& section);
    // The section's name as the linker wrote it, for messages.
    static std::string nameOf(const IMAGE_SECTION_HEADER& section);

private:
    std::span<const std::byte> bytes_;
    IMAGE_NT_HEADERS headers_ {}; // copied out: the file's bytes need not be aligned
    std::vector<IMAGE_SECTION_HEADER> sections_;
};

} // namespace qen::platform::pe
