#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qen::platform {

// What makes a file itself, whatever the path it is reached by: device and
// inode on POSIX; volume serial number and file index on Windows, where the C
// runtime's st_ino is 0 for every file.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Empty when the path does not exist or cannot be looked at.
std::optional<FileIdentity> fileIdentity(const std::string& path);

} // namespace qen::platform
