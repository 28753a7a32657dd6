#pragma once

#include "platform/file.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace qen {

// A file being added, read as it is in chunks. Every failure throws
// PackageFailure with the path and the system text: a file that cannot be read
// must never end up as a quietly missing entry. Paths are UTF-8.
class SourceFile {
public:
    explicit SourceFile(const std::string& path); // throws
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    const std::string& path() const { return path_; }
    std::uint64_t size() const { return size_; } // when opened
    std::time_t modified() const { return modified_; }

    // Fills the buffer unless the end comes first; 0 only at the end.
    size_t read(unsigned char* buffer, size_t capacity); // throws
    // Back to the start, for another pass over the same file.
    void rewind(); // throws

    // The same checks as opening, without keeping the file open.
    static void check(const std::string& path); // throws

private:
    std::string path_;
    platform::File file_;
    std::uint64_t size_ = 0;
    std::time_t modified_ = 0;
};

} // namespace qen
