#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <system_error>

namespace qen::platform {

struct FileStatus {
    bool regular = false;
    std::uint64_t size = 0;
    std::time_t modified = 0;
};

// A file open on a UTF-8 path, always in binary mode, with 64-bit sizes and
// offsets. POSIX: a descriptor opened close-on-exec. Windows: a handle from
// CreateFileW that others may read, write, rename or delete while it is open,
// as a POSIX descriptor allows.
// Every call that can fail returns the system's error; none throws.
class File {
public:
    enum class Mode {
        Read,
        CreateNew, // for writing; fails when the path exists
        Truncate,  // for writing; created when missing, emptied otherwise
        Existing,  // for writing; emptied, never created
    };
    enum class Origin { Begin, Current, End };

    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    std::error_code open(const std::string& path, Mode mode);
    bool isOpen() const;

    std::error_code status(FileStatus& out) const;
    // Fills the buffer unless the end comes first; got is 0 only at the end.
    std::error_code read(void* buffer, std::size_t capacity, std::size_t& got);
    std::error_code write(const void* data, std::size_t size); // all of it
    std::error_code seek(std::int64_t offset, Origin origin, std::uint64_t* position = nullptr);
    std::error_code truncate(std::uint64_t size);
    // The file's data and size on the device (fsync, FlushFileBuffers).
    std::error_code flush();
    // The last chance to hear of a failed write; the file is closed either way.
    std::error_code close();

    // The file will be read once from start to end.
    void adviseSequential();

    std::intptr_t nativeHandle() const { return handle_; }

private:
    std::intptr_t handle_ = -1;
};

} // namespace qen::platform
