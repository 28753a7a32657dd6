#pragma once

#include <cstdint>

namespace qen::platform {

// The one owner of a system handle: a descriptor on POSIX, a HANDLE on
// Windows, closed when the owner goes. Moves, never copies.
class UniqueHandle {
public:
    using Native = std::intptr_t;
    static constexpr Native kNone = -1;

    UniqueHandle() = default;
    // Takes `native`; a failed call's -1 (and Windows' null handle) is none.
    explicit UniqueHandle(Native native);
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : native_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    bool valid() const { return native_ != kNone; }
    Native get() const { return native_; }
    // POSIX: the descriptor as the system's calls take it.
    int fd() const { return static_cast<int>(native_); }
    Native release()
    {
        const Native n = native_;
        native_ = kNone;
        return n;
    }
    // Closes what it holds, then holds `native`.
    void reset(Native native = kNone);

private:
    Native native_ = kNone;
};

} // namespace qen::platform
