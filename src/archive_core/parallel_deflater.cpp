#include "archive_core/parallel_deflater.h"

#include "archive_core/package_failure.h"
#include "workers/ordered_workers.h"
#include "archive_core/source_file.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace qen {

namespace {

[[noreturn]] void throwDeflateFailure(const SourceFile& source)
{
    throw PackageFailure("Lỗi nén dữ liệu: " + source.path());
}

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

    // Blocks go to the threads by their slot in the ring; a slot is the
    // caller's again once its block is taken back. Each thread makes its own
    // deflater when it first needs one.
    std::vector<std::unique_ptr<BlockDeflater>> deflaters(threads_);
    OrderedWorkers<size_t, bool> workers(threads_, [&](unsigned worker, size_t& slot) {
        std::unique_ptr<BlockDeflater>& deflater = deflaters[worker];
        if (!deflater)
            deflater = std::make_unique<BlockDeflater>();
        return deflater->deflate(blocks_[slot]);
    });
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
            workers.submit((read - 1) % ring);
            if (!atEnd)
                ++read;
        }
        const size_t slot = written % ring;
        if (!workers.next().value_or(false))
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
