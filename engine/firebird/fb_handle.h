#pragma once

#include <firebird/Interface.h>

#include <type_traits>
#include <utility>

namespace qen::fb {

// Owns one Firebird interface object and lets go of it on scope exit:
// reference-counted ones (attachment, transaction, statement, cursor,
// metadata, provider) are released, disposable ones (status, parameter
// builder) disposed. Shared by the data layer and the script engine, so it
// needs nothing but Firebird's headers.
//
// The calls that end an object and can fail (detach, commit, rollback, free,
// close) stay explicit; once one succeeded the object is gone, so the handle
// is told with forget(). When they are not reached (an exception), release
// drops our side of the object.
template <class T>
class Handle {
public:
    Handle() noexcept = default;
    explicit Handle(T* object) noexcept : p_(object) {}
    Handle(Handle&& other) noexcept : p_(other.forget()) {}
    Handle& operator=(Handle&& other) noexcept
    {
        reset(other.forget());
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // The object was ended by a call of its own; nothing is left to let go.
    T* forget() noexcept { return std::exchange(p_, nullptr); }
    void reset(T* object = nullptr) noexcept
    {
        if (T* old = std::exchange(p_, object))
            letGo(old);
    }

private:
    static void letGo(T* object) noexcept
    {
        if constexpr (std::is_base_of_v<Firebird::IReferenceCounted, T>)
            object->release();
        else
            object->dispose();
    }

    T* p_ = nullptr;
};

} // namespace qen::fb
