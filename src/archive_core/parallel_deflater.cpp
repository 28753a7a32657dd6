#include "parallel_deflater.h"

#include "package_failure.h"
#include "source_file.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace qen {

namespace {

[[noreturn]] void throwDeflateFailure(const SourceFile& source)
{
    throw PackageFailure("Lỗi nén dữ liệu: " + source.path());
}

} // namespace

// The threads and the queue between them and the calling thread. Blocks are
// handed over by their slot in the ring; a slot is the caller's again once its
// block is done and taken.
class ParallelDeflater::Workers {
public:
    Workers(std::vector<DeflateBlock>& blocks, unsigned threads)
        : blocks_(blocks)
        , state_(blocks.size(), State::Idle)
        , errors_(blocks.size())
    {
        deflaters_.reserve(threads);
        for (unsigned i = 0; i < threads; ++i)
            deflaters_.push_back(std::make_unique<BlockDeflater>());
        if (threads < 2)
            return;
        threads_.reserve(threads);
        try {
            for (unsigned i = 0; i < threads; ++i)
                threads_.emplace_back([this, i] { work(*deflaters_[i]); });
        } catch (const std::system_error&) {
            // Out of threads: the ones started do the work, or this one alone.
        }
    }

    ~Workers()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    void deflate(size_t slot)
    {
        if (threads_.empty()) {
            state_[slot] = deflaters_.front()->deflate(blocks_[slot]) ? State::Done : State::Failed;
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            state_[slot] = State::Queued;
            queue_.push_back(slot);
        }
        work_.notify_one();
    }

    // True once the block is deflated and checked; false when it failed its
    // check. Rethrows what a thread caught while at it.
    bool await(size_t slot)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return state_[slot] != State::Queued; });
        const State state = state_[slot];
        state_[slot] = State::Idle;
        if (errors_[slot])
            std::rethrow_exception(std::exchange(errors_[slot], nullptr));
        return state == State::Done;
    }

private:
    enum class State : unsigned char { Idle, Queued, Done, Failed };

    void work(BlockDeflater& deflater)
    {
        for (;;) {
            size_t slot = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                work_.wait(lock, [&] { return stop_ || !queue_.empty(); });
                if (stop_)
                    return;
                slot = queue_.front();
                queue_.pop_front();
            }
            State state = State::Failed;
            std::exception_ptr error;
            try {
                if (deflater.deflate(blocks_[slot]))
                    state = State::Done;
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                state_[slot] = state;
                errors_[slot] = error;
            }
            done_.notify_one();
        }
    }

    std::vector<DeflateBlock>& blocks_;
    std::vector<std::unique_ptr<BlockDeflater>> deflaters_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::deque<size_t> queue_;
    std::vector<State> state_;
    std::vector<std::exception_ptr> errors_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

namespace {

// No more threads than the file has blocks: a small file gets no idle ones.
unsigned threadsFor(const SourceFile& source, unsigned threads, size_t blockBytes)
{
    const std::uint64_t blocks = (source.size() + blockBytes - 1) / blockBytes;
    return static_cast<unsigned>(std::clamp<std::uint64_t>(blocks, 1, std::max(threads, 1u)));
}

} // namespace

ParallelDeflater::ParallelDeflater(SourceFile& source, unsigned threads, size_t blockBytes)
    : source_(source)
    , blockBytes_(std::max(blockBytes, size_t(1)))
    , threads_(threadsFor(source, threads, blockBytes_))
    // Two blocks per thread keep every thread busy while the calling thread
    // writes; one more is the block read ahead, which waits to learn whether
    // the file ends with it. One thread needs that one and the one it works on.
    , blocks_(threads_ == 1 ? 2 : 2 * size_t(threads_) + 1)
{
    DeflateBlock& first = blocks_.front();
    first.in.resize(blockBytes_);
    first.size = source_.read(first.in.data(), blockBytes_);
}

void ParallelDeflater::readAfter(DeflateBlock& next, const DeflateBlock& previous)
{
    // The dictionary is the end of the data before the block, which can reach
    // into the previous block's own dictionary when that block is short.
    const size_t before = previous.dictionary + previous.size;
    const size_t dictionary = std::min(kDictionaryBytes, before);
    next.in.resize(kDictionaryBytes + blockBytes_);
    std::memcpy(next.in.data(), previous.in.data() + before - dictionary, dictionary);
    next.dictionary = dictionary;
    next.size = source_.read(next.in.data() + dictionary, blockBytes_);
    next.last = false;
}

ParallelDeflater::Result ParallelDeflater::run(const Sink& sink, const Progress& progress)
{
    Result result;
    result.crc = crc32(0, nullptr, 0);
    if (empty())
        return result;

    Workers workers(blocks_, threads_);
    const size_t ring = blocks_.size();
    std::uint64_t read = 1; // blocks holding data; the constructor read the first
    std::uint64_t written = 0;
    bool atEnd = false;
    while (written < read) {
        // The newest block waits until the next read says whether it ends the
        // file; the one before it is handed to the threads meanwhile.
        while (!atEnd && read - written < ring) {
            DeflateBlock& pending = block(read - 1);
            DeflateBlock& next = block(read);
            readAfter(next, pending);
            atEnd = next.size == 0;
            pending.last = atEnd;
            workers.deflate((read - 1) % ring);
            if (!atEnd)
                ++read;
        }
        const size_t slot = written % ring;
        if (!workers.await(slot))
            throwDeflateFailure(source_);
        const DeflateBlock& done = blocks_[slot];
        sink(done.out.data(), done.outSize);
        result.crc = crc32_combine(result.crc, done.crc, static_cast<z_off_t>(done.size));
        result.in += done.size;
        result.out += done.outSize;
        ++written;
        progress(result.in);
    }
    return result;
}

} // namespace qen
