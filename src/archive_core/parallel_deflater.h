#pragma once

#include "archive_core/block_deflater.h"
#include "archive_core/deflate_settings.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace qen {

class SourceFile;

// Deflates a file into one raw deflate stream on several threads: the file is
// cut into blocks, each deflated on its own (see BlockDeflater), and the pieces
// are handed on in the file's order. The bytes do not depend on the number of
// threads; one thread is a plain loop on the calling thread.
//
// Memory stays at about two blocks per thread whatever the file's size: a block
// is read only when one has been handed on.
class ParallelDeflater {
public:
    using Sink = std::function<void(const unsigned char* data, size_t size)>;
    using Progress = std::function<void(std::uint64_t bytesRead)>;

    struct Result {
        std::uint64_t in = 0;  // bytes of the file
        std::uint64_t out = 0; // bytes of the stream
        uLong crc = 0;         // of the file
    };

    // Reads the first block at once, so that empty() is known before anything
    // is written. Throws PackageFailure when the file cannot be read.
    ParallelDeflater(SourceFile& source, unsigned threads, size_t blockBytes = kDeflateBlockBytes);

    bool empty() const { return blocks_.front().size == 0; }

    // Deflates the file to its end. The sink gets the stream piece by piece, in
    // order, and progress the bytes of the file done so far after each piece,
    // both on the calling thread. Throws PackageFailure when the file cannot be read
    // or a block fails its check, and whatever the sink or progress throws; the
    // threads are stopped and joined before it returns either way.
    Result run(const Sink& sink, const Progress& progress);

private:
    DeflateBlock& block(std::uint64_t index) { return blocks_[index % blocks_.size()]; }
    void readAfter(DeflateBlock& next, const DeflateBlock& previous);

    SourceFile& source_;
    size_t blockBytes_;
    unsigned threads_;
    std::vector<DeflateBlock> blocks_;
};

} // namespace qen
