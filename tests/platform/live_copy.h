#pragma once

#include <cstdint>
#include <string>

namespace qen::test {

// Holds a temporary copy open as a live copy does, so that another copy takes
// it for work in progress and leaves it alone: a lock on POSIX, a handle that
// does not share deletion on Windows.
class LiveCopy {
public:
    explicit LiveCopy(const std::string& path);
    ~LiveCopy();
    LiveCopy(const LiveCopy&) = delete;
    LiveCopy& operator=(const LiveCopy&) = delete;
    bool held() const;

private:
    std::intptr_t handle_;
};

} // namespace qen::test
