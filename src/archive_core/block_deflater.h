#pragma once

#include <zlib.h>

#include <cstddef>
#include <vector>

namespace qen {

// One block of a file on its way into the deflate stream: the data, with up to
// kDictionaryBytes of what precedes it in the file ahead of it in the same buffer.
struct DeflateBlock {
    std::vector<unsigned char> in;
    size_t dictionary = 0; // bytes of in before the data
    size_t size = 0;       // bytes of data
    bool last = false;     // ends the stream

    std::vector<unsigned char> out;
    size_t outSize = 0;
    uLong crc = 0; // of the data alone

    const unsigned char* data() const { return in.data() + dictionary; }
};

// Deflates blocks so that their outputs, joined in order, make one raw deflate
// stream: each block is primed with the data before it, and ends on a byte
// boundary (a sync flush) or, for the last, with the stream's end. The output
// depends only on the block's bytes, so it is the same whichever thread and
// whichever deflater makes it.
//
// Every block is inflated back, with the same dictionary, before it counts as
// done: it must give exactly its data, use all its bytes, and stop at a block
// boundary with the final bit where the stream ends, and nowhere else. Together
// these prove the joined stream inflates to the file as it was read.
//
// Pieces that look already compressed (looksIncompressible) go in at level 0,
// as the stored blocks level 1 would end up writing for them anyway; the rest
// at the archiver's level.
//
// One deflater per thread; it keeps its zlib states from block to block.
class BlockDeflater {
public:
    BlockDeflater(); // throws std::bad_alloc
    ~BlockDeflater();
    BlockDeflater(const BlockDeflater&) = delete;
    BlockDeflater& operator=(const BlockDeflater&) = delete;

    // Fills out, outSize and crc. False when zlib failed or the check did not hold.
    [[nodiscard]] bool deflate(DeflateBlock& block);

private:
    bool compress(DeflateBlock& block);
    bool deflateRun(DeflateBlock& block, size_t from, size_t to, bool stored);
    bool run(DeflateBlock& block, int flush);
    void pointOut(DeflateBlock& block);
    bool inflatesBack(const DeflateBlock& block);

    z_stream deflater_ {};
    int level_ = 0;
    z_stream inflater_ {};
    std::vector<unsigned char> check_;
};

} // namespace qen
