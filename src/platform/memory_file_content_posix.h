#pragma once

#include "platform/memory_file.h"

#include <unistd.h>

namespace qen::platform {

// An anonymous memory file: the system's loader opens it by its descriptor.
struct MemoryFile::Content {
    explicit Content(int d) : fd(d) {}
    ~Content() { ::close(fd); }
    Content(const Content&) = delete;
    Content& operator=(const Content&) = delete;
    int fd;
};

} // namespace qen::platform
