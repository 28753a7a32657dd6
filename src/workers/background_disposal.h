#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace qen {

// Frees what it is given on a thread of its own, so that letting go of a
// million rows does not hold up the thread that lets go of them. Whatever is
// handed over must not be touched again by anyone but this.
//
// The thread starts with the first discard() and ends with the destructor,
// which frees what is still queued first. When it cannot be started, or
// there is no memory left to queue the garbage, it is freed at once on the
// caller's thread, so that discard() never throws (a close that must not
// fail uses it). wait() returns once every piece handed over so far is
// freed, from any thread.
class BackgroundDisposal {
public:
    BackgroundDisposal() = default;
    BackgroundDisposal(const BackgroundDisposal&) = delete;
    BackgroundDisposal& operator=(const BackgroundDisposal&) = delete;

    ~BackgroundDisposal()
    {
        {
            const std::lock_guard guard(lock_);
            ending_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    template <class T>
    void discard(T&& garbage) noexcept
    {
        std::unique_ptr<Item> item;
        try {
            item = std::make_unique<Holder<std::decay_t<T>>>(std::forward<T>(garbage));
        } catch (const std::bad_alloc&) {
            return; // not moved: the caller's object frees it
        }
        std::unique_lock guard(lock_);
        if (!startThread())
            return; // item freed here
        try {
            queue_.push_back(std::move(item));
        } catch (const std::bad_alloc&) {
            guard.unlock();
            return; // item freed here
        }
        ++handedOver_;
        guard.unlock();
        changed_.notify_all();
    }

    void wait()
    {
        std::unique_lock guard(lock_);
        const unsigned long long target = handedOver_;
        changed_.wait(guard, [&] { return freed_ >= target; });
    }

private:
    struct Item {
        virtual ~Item() = default;
    };
    template <class T>
    struct Holder final : Item {
        explicit Holder(T&& v) : value(std::move(v)) {}
        explicit Holder(const T& v) : value(v) {}
        T value;
    };

    // Called with the lock held.
    bool startThread()
    {
        if (thread_.joinable())
            return true;
        if (failed_)
            return false;
        try {
            thread_ = std::thread([this] { run(); });
            return true;
        } catch (...) { // std::system_error, or no memory for the thread
            failed_ = true;
            return false;
        }
    }

    void run()
    {
        std::unique_lock guard(lock_);
        for (;;) {
            changed_.wait(guard, [&] { return ending_ || !queue_.empty(); });
            if (queue_.empty())
                return; // ending, and nothing left
            std::unique_ptr<Item> item = std::move(queue_.front());
            queue_.pop_front();
            guard.unlock();
            item.reset();
            guard.lock();
            ++freed_;
            changed_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Item>> queue_;
    unsigned long long handedOver_ = 0;
    unsigned long long freed_ = 0;
    bool ending_ = false;
    bool failed_ = false;
    std::thread thread_;
};

} // namespace qen
