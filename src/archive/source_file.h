#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace qen {

// A file being added, read as it is in chunks. Every failure throws qen::Error
// with the path and the system text: a file that cannot be read must never end
// up as a quietly missing entry.
class SourceFile {
public:
    explicit SourceFile(const QString& path); // throws
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    const QString& path() const { return path_; }
    std::uint64_t size() const { return size_; } // when opened
    std::time_t modified() const { return modified_; }

    // Fills the buffer unless the end comes first; 0 only at the end.
    size_t read(unsigned char* buffer, size_t capacity); // throws

    // The same checks as opening, without keeping the file open.
    static void check(const QString& path); // throws

private:
    QString path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::time_t modified_ = 0;
};

} // namespace qen
