#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace qen {

// Runs jobs side by side on a few threads and hands their results back in the
// order the jobs were given, whatever order they end in.
//
// Threads that cannot be started are done without: the jobs then run on the
// threads that did start, or, with none (or with fewer than two workers
// asked for), one after the other on the caller's thread inside next(). A
// job's exception is kept and thrown by next() in the job's turn.
//
// submit() and next() belong to one thread, the owner; stop() may come from
// any thread. The destructor stops, lets the jobs under way end and joins.
template <class Job, class Result>
class OrderedWorkers {
public:
    // `worker` is the thread's number (0 on the caller's thread), so that
    // each can keep state of its own: one thread never runs two jobs at once.
    using Work = std::function<Result(unsigned worker, Job& job)>;
    // Starts a thread on the function, as std::thread does; throws
    // std::system_error when it cannot. Tests make it fail on purpose.
    using StartThread = std::function<std::thread(std::function<void()>)>;

    static std::thread startThread(std::function<void()> run) { return std::thread(std::move(run)); }

    OrderedWorkers(unsigned workers, Work work, const StartThread& start = startThread) : work_(std::move(work))
    {
        if (workers < 2)
            return;
        threads_.reserve(workers);
        try {
            for (unsigned i = 0; i < workers; ++i)
                threads_.push_back(start([this, i] { serve(i); }));
        } catch (const std::system_error&) {
            // Out of threads: the ones started do the work, or the caller alone.
        } catch (...) {
            end();
            throw;
        }
    }

    ~OrderedWorkers() { end(); }

    OrderedWorkers(const OrderedWorkers&) = delete;
    OrderedWorkers& operator=(const OrderedWorkers&) = delete;

    // Threads running jobs; 0 when next() runs them on the caller's thread.
    unsigned threads() const { return static_cast<unsigned>(threads_.size()); }

    // Queues a job; once stopped, it is dropped at once.
    void submit(Job job)
    {
        {
            const std::lock_guard lock(mutex_);
            entries_.push_back(Entry{std::move(job), std::nullopt, nullptr, stop_ ? State::Dropped : State::Queued});
            if (stop_)
                ++nextToStart_;
        }
        wake_.notify_one();
    }

    // Jobs given and not yet taken by next().
    std::size_t pending() const
    {
        const std::lock_guard lock(mutex_);
        return entries_.size();
    }

    // Waits for the oldest job not taken yet and gives its result, or throws
    // its exception; nullopt when stop() dropped it before it started.
    // Throws std::logic_error when no job is pending.
    std::optional<Result> next()
    {
        std::unique_lock lock(mutex_);
        if (entries_.empty())
            throw std::logic_error("OrderedWorkers::next without a pending job");
        Entry& oldest = entries_.front();
        if (threads_.empty() && oldest.state == State::Queued) {
            oldest.state = State::Running;
            ++nextToStart_;
            lock.unlock();
            run(0, oldest);
            lock.lock();
            oldest.state = State::Done;
        }
        done_.wait(lock, [&] { return oldest.state == State::Done || oldest.state == State::Dropped; });
        Entry taken = std::move(oldest);
        entries_.pop_front();
        --nextToStart_;
        lock.unlock();
        if (taken.error)
            std::rethrow_exception(taken.error);
        return std::move(taken.result);
    }

    // Drops every job not started yet and every one given later; the jobs
    // under way end as they would.
    void stop()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
            for (std::size_t i = nextToStart_; i < entries_.size(); ++i)
                entries_[i].state = State::Dropped;
            nextToStart_ = entries_.size();
        }
        wake_.notify_all();
        done_.notify_all();
    }

    // For a long job that would rather end early once stopped.
    bool stopped() const
    {
        const std::lock_guard lock(mutex_);
        return stop_;
    }

private:
    enum class State : unsigned char { Queued, Running, Done, Dropped };

    struct Entry {
        Job job;
        std::optional<Result> result;
        std::exception_ptr error;
        State state;
    };

    // Outside the lock: only this thread touches the entry until it is Done.
    void run(unsigned worker, Entry& entry)
    {
        try {
            entry.result.emplace(work_(worker, entry.job));
        } catch (...) {
            entry.error = std::current_exception();
        }
    }

    void serve(unsigned worker)
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || nextToStart_ < entries_.size(); });
            if (nextToStart_ >= entries_.size())
                return; // stopped, and nothing left that may start
            Entry& entry = entries_[nextToStart_++];
            entry.state = State::Running;
            lock.unlock();
            run(worker, entry);
            lock.lock();
            entry.state = State::Done;
            done_.notify_all();
        }
    }

    void end() noexcept
    {
        stop();
        for (std::thread& t : threads_)
            t.join();
        threads_.clear();
    }

    Work work_;
    mutable std::mutex mutex_;
    std::condition_variable wake_; // a job to start, or stop
    std::condition_variable done_; // a job ended or dropped
    std::deque<Entry> entries_;    // given and not taken, oldest first; stable while a thread runs one
    std::size_t nextToStart_ = 0;  // entries before it are under way, done or dropped
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

} // namespace qen
