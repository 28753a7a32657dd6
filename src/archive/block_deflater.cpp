#include "block_deflater.h"

#include "deflate_settings.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qen {

namespace {

// inflate()'s data_type when it stopped right before a block header, with no
// bits left over, outside the final block.
constexpr int kBetweenBlocks = 128;

// Inflated data is compared piece by piece, in pieces of this size.
constexpr size_t kCheckBytes = size_t(64) << 10;

// Room for the sync flush's empty stored block beyond deflateBound().
constexpr size_t kFlushSlack = 16;

Bytef* bytes(const unsigned char* p)
{
    return const_cast<Bytef*>(p);
}

} // namespace

BlockDeflater::BlockDeflater()
    : check_(kCheckBytes)
{
    if (deflateInit2(&deflater_, kDeflateLevel, Z_DEFLATED, -kDeflateWindowBits, kDeflateMemLevel,
                     Z_DEFAULT_STRATEGY)
        != Z_OK)
        throw std::bad_alloc();
    if (inflateInit2(&inflater_, -kDeflateWindowBits) != Z_OK) {
        deflateEnd(&deflater_);
        throw std::bad_alloc();
    }
}

BlockDeflater::~BlockDeflater()
{
    deflateEnd(&deflater_);
    inflateEnd(&inflater_);
}

bool BlockDeflater::deflate(DeflateBlock& block)
{
    block.crc = crc32_z(crc32(0, nullptr, 0), block.data(), block.size);
    return compress(block) && inflatesBack(block);
}

bool BlockDeflater::compress(DeflateBlock& block)
{
    z_stream& zs = deflater_;
    if (deflateReset(&zs) != Z_OK)
        return false;
    if (block.dictionary > 0
        && deflateSetDictionary(&zs, bytes(block.in.data()), static_cast<uInt>(block.dictionary)) != Z_OK)
        return false;

    const size_t bound = deflateBound(&zs, static_cast<uLong>(block.size)) + kFlushSlack;
    if (block.out.size() < bound)
        block.out.resize(bound);
    zs.next_in = bytes(block.data());
    zs.avail_in = static_cast<uInt>(block.size);
    const int flush = block.last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        zs.next_out = block.out.data() + zs.total_out;
        zs.avail_out = static_cast<uInt>(block.out.size() - zs.total_out);
        const int result = ::deflate(&zs, flush);
        if (result == Z_STREAM_ERROR)
            return false;
        const bool finished = block.last ? result == Z_STREAM_END : zs.avail_in == 0 && zs.avail_out > 0;
        if (finished)
            break;
        if (zs.avail_out > 0)
            return false; // stopped short with room left: zlib is not doing what we asked
        block.out.resize(block.out.size() * 2);
    }
    block.outSize = zs.total_out;
    return true;
}

bool BlockDeflater::inflatesBack(const DeflateBlock& block)
{
    z_stream& zs = inflater_;
    if (inflateReset(&zs) != Z_OK)
        return false;
    if (block.dictionary > 0
        && inflateSetDictionary(&zs, bytes(block.in.data()), static_cast<uInt>(block.dictionary)) != Z_OK)
        return false;
    zs.next_in = bytes(block.out.data());
    zs.avail_in = static_cast<uInt>(block.outSize);
    size_t matched = 0;
    int result = Z_OK;
    for (;;) {
        // Room for one byte past the data's end, where it fits, so that output
        // beyond it shows.
        const size_t room = std::min(check_.size(), block.size - matched + 1);
        zs.next_out = check_.data();
        zs.avail_out = static_cast<uInt>(room);
        result = ::inflate(&zs, Z_SYNC_FLUSH);
        const size_t got = room - zs.avail_out;
        if (got > block.size - matched || std::memcmp(check_.data(), block.data() + matched, got) != 0)
            return false;
        matched += got;
        if (result != Z_OK || zs.avail_out > 0)
            break; // the stream's end, its input used up, or an error
        // All in and all out: calling again would forget that it stopped
        // between blocks. Output still held back would show in data_type.
        if (zs.avail_in == 0 && matched == block.size)
            break;
    }

    const bool ended = block.last ? result == Z_STREAM_END : result == Z_OK && zs.data_type == kBetweenBlocks;
    return ended && zs.avail_in == 0 && matched == block.size;
}

} // namespace qen
