#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace qen::platform::pe {

class FileImage;

// The image laid out in this process's memory as its sections ask: the
// headers and each section's raw data copied to their addresses, the rest
// zero, all of it writable until protectSections(). Where the system puts new
// memory when the image may move (DYNAMIC_BASE, as the system's loader moves
// it), at its linked address when it asks for that and it is free. Freed with
// the object.
// Every read through it is checked to lie inside the image.
class MappedImage {
public:
    explicit MappedImage(const FileImage& file);
    ~MappedImage();
    MappedImage(const MappedImage&) = delete;
    MappedImage& operator=(const MappedImage&) = delete;

    std::byte* base() const { return base_; }
    std::size_t size() const { return size_; }
    // How far the image lies from the address it was linked for.
    std::uintptr_t delta() const;
    // The headers as copied into the image.
    // The headers as checked in the file (absent data directories 0).
    const IMAGE_NT_HEADERS& headers() const { return headers_; }
    const IMAGE_DATA_DIRECTORY& directory(unsigned index) const;

    bool contains(std::uint64_t rva, std::uint64_t bytes) const { return rva <= size_ && bytes <= size_ - rva; }
    // count objects of T at rva; raises LoadError when they are not all inside.
    template <class T>
    T* at(std::uint64_t rva, std::uint64_t count = 1) const
    {
        if (count > size_ / sizeof(T) || !contains(rva, count * sizeof(T)))
            throwOutside(rva);
        return reinterpret_cast<T*>(base_ + rva);
    }
    // An address of the image (a virtual address, relocated) as its offset.
    std::uint64_t rvaOf(std::uintptr_t address) const;
    // A NUL-terminated text at rva that ends inside the image.
    const char* textAt(std::uint64_t rva) const;

private:
    [[noreturn]] static void throwOutside(std::uint64_t rva);

    IMAGE_NT_HEADERS headers_;
    std::byte* base_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace qen::platform::pe
