#include "platform/memory_file.h"

#include "platform/memory_file_content_posix.h"
#include "platform/system_error_text.h"

#include <cerrno>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qen::platform {

MemoryFile::MemoryFile() = default;
MemoryFile::~MemoryFile() = default;
MemoryFile::MemoryFile(MemoryFile&& other) noexcept = default;
MemoryFile& MemoryFile::operator=(MemoryFile&& other) noexcept = default;

std::error_code MemoryFile::create()
{
    content_.reset();
    const int fd = ::memfd_create("qen-memory-file", MFD_CLOEXEC);
    if (fd < 0)
        return lastSystemError();
    content_ = std::make_unique<Content>(fd);
    return {};
}

bool MemoryFile::isOpen() const
{
    return content_ != nullptr;
}

std::error_code MemoryFile::write(const void* data, std::size_t size)
{
    if (!isOpen())
        return std::make_error_code(std::errc::bad_file_descriptor);
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(content_->fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return lastSystemError();
        if (n == 0)
            return std::make_error_code(std::errc::no_space_on_device);
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

std::error_code MemoryFile::read(std::uint64_t offset, void* buffer, std::size_t capacity, std::size_t& got) const
{
    got = 0;
    if (!isOpen())
        return std::make_error_code(std::errc::bad_file_descriptor);
    auto* p = static_cast<char*>(buffer);
    while (got < capacity) {
        const ssize_t n = ::pread(content_->fd, p + got, capacity - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return lastSystemError();
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return {};
}

std::uint64_t MemoryFile::size() const
{
    struct stat st {};
    if (!isOpen() || ::fstat(content_->fd, &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

} // namespace qen::platform
