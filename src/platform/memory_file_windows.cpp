/*
 * Keeps a file's bytes in process memory, in a vector that grows as they are written. create gives
 * the object a new, empty content, and until then write and read answer ERROR_INVALID_HANDLE and
 * size is 0. Writes go at the end, while a read names its own offset, so no position is kept
 * between calls.
 */
#include "platform/memory_file.h"

#include "platform/memory_file_content_windows.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace qen::platform {

MemoryFile::MemoryFile() = default;
MemoryFile::~MemoryFile() = default;
MemoryFile::MemoryFile(MemoryFile&& other) noexcept = default;
MemoryFile& MemoryFile::operator=(MemoryFile&& other) noexcept = default;

std::error_code MemoryFile::create()
{
    // Dropped before the new one is made: when memory runs out the file is left closed, not with
    // its former bytes.
    content_.reset();
    try {
        content_ = std::make_unique<Content>();
    } catch (const std::bad_alloc&) {
        return {ERROR_NOT_ENOUGH_MEMORY, std::system_category()};
    }
    return {};
}

bool MemoryFile::isOpen() const
{
    return content_ != nullptr;
}

std::error_code MemoryFile::write(const void* data, std::size_t size)
{
    if (!isOpen())
        return {ERROR_INVALID_HANDLE, std::system_category()};
    const auto* p = static_cast<const std::byte*>(data);
    try {
        content_->bytes.insert(content_->bytes.end(), p, p + size);
    } catch (const std::bad_alloc&) {
        return {ERROR_NOT_ENOUGH_MEMORY, std::system_category()};
    }
    return {};
}

std::error_code MemoryFile::read(std::uint64_t offset, void* buffer, std::size_t capacity, std::size_t& got) const
{
    got = 0;
    if (!isOpen())
        return {ERROR_INVALID_HANDLE, std::system_category()};
    const std::vector<std::byte>& bytes = content_->bytes;
    if (offset < bytes.size()) {
        // With 10 bytes held, offset 8 and capacity 4 give 2; from offset 10 on, got stays 0
        // without an error.
        got = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, bytes.size() - offset));
        std::memcpy(buffer, bytes.data() + offset, got);
    }
    return {};
}

std::uint64_t MemoryFile::size() const
{
    return isOpen() ? content_->bytes.size() : 0;
}

} // namespace qen::platform
