#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <system_error>

namespace qen::platform {

// A file that lives only in this process's memory: nothing of it is ever
// written to disk, and it is gone with its owner. It is made to be loaded
// as a library (library.h). POSIX: an anonymous memory file (memfd), which
// the system's loader opens through its descriptor. Windows: the bytes
// themselves, which our own loader maps.
class MemoryFile {
public:
    MemoryFile();
    ~MemoryFile();
    MemoryFile(MemoryFile&& other) noexcept;
    MemoryFile& operator=(MemoryFile&& other) noexcept;
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // A new, empty file in place of what this one held.
    std::error_code create();
    bool isOpen() const;

    // Appends all of it; fails on a file never made.
    std::error_code write(const void* data, std::size_t size);
    // Fills the buffer from offset unless the end comes first; got is 0 only at the end.
    std::error_code read(std::uint64_t offset, void* buffer, std::size_t capacity, std::size_t& got) const;
    std::uint64_t size() const;

private:
    friend class Library; // loads what the file holds
    struct Content;       // each platform's own (memory_file_content_*.h)
    std::unique_ptr<Content> content_;
};

} // namespace qen::platform
