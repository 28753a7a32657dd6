#include "archive_core/block_deflater.h"

#include "archive_core/deflate_settings.h"
#include "archive_core/incompressible.h"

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

// The most a deflate block's header takes: its code lengths, all of them.
constexpr size_t kBlockHeaderBytes = 320;

// Output room is doubled at most this often before the block counts as failed.
constexpr int kMaxGrowths = 16;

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
    // The level is kept across a reset; set it before any data, where it costs nothing.
    if (deflateReset(&zs) != Z_OK || deflateParams(&zs, kDeflateLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    level_ = kDeflateLevel;
    if (block.dictionary > 0
        && deflateSetDictionary(&zs, bytes(block.in.data()), static_cast<uInt>(block.dictionary)) != Z_OK)
        return false;

    // Enough for the data however it comes out, with a block header at every
    // change between deflated and stored, so output never has to wait for room.
    const size_t pieces = block.size / kJudgedPieceBytes + 2;
    const size_t bound = deflateBound(&zs, static_cast<uLong>(block.size)) + pieces * kBlockHeaderBytes + kFlushSlack;
    if (block.out.size() < bound)
        block.out.resize(bound);

    // Runs of pieces judged alike go in at one level each.
    const unsigned char* data = block.data();
    size_t runStart = 0;
    bool runStored = false;
    for (size_t at = 0; at < block.size; at += kJudgedPieceBytes) {
        const bool stored = looksIncompressible(data + at, std::min(kJudgedPieceBytes, block.size - at));
        if (at > 0 && stored != runStored) {
            if (!deflateRun(block, runStart, at, runStored))
                return false;
            runStart = at;
        }
        runStored = stored;
    }
    if (!deflateRun(block, runStart, block.size, runStored))
        return false;

    zs.avail_in = 0;
    if (!run(block, block.last ? Z_FINISH : Z_SYNC_FLUSH))
        return false;
    block.outSize = zs.total_out;
    return true;
}

bool BlockDeflater::deflateRun(DeflateBlock& block, size_t from, size_t to, bool stored)
{
    z_stream& zs = deflater_;
    const int level = stored ? 0 : kDeflateLevel;
    if (level != level_) {
        // Changing the level ends the deflate block under way, which needs room.
        int result = Z_BUF_ERROR;
        for (int tries = 0; result == Z_BUF_ERROR && tries < kMaxGrowths; ++tries) {
            pointOut(block);
            result = deflateParams(&zs, level, Z_DEFAULT_STRATEGY);
            if (result == Z_BUF_ERROR)
                block.out.resize(block.out.size() * 2);
        }
        if (result != Z_OK)
            return false;
        level_ = level;
    }
    zs.next_in = bytes(block.data() + from);
    zs.avail_in = static_cast<uInt>(to - from);
    return run(block, Z_NO_FLUSH);
}

bool BlockDeflater::run(DeflateBlock& block, int flush)
{
    z_stream& zs = deflater_;
    for (int tries = 0; tries < kMaxGrowths; ++tries) {
        pointOut(block);
        const int result = ::deflate(&zs, flush);
        if (result == Z_STREAM_ERROR)
            return false;
        if (flush == Z_FINISH ? result == Z_STREAM_END : zs.avail_in == 0 && zs.avail_out > 0)
            return true;
        if (zs.avail_out > 0)
            return false; // stopped short with room left: zlib is not doing what we asked
        block.out.resize(block.out.size() * 2);
    }
    return false;
}

void BlockDeflater::pointOut(DeflateBlock& block)
{
    deflater_.next_out = block.out.data() + deflater_.total_out;
    deflater_.avail_out = static_cast<uInt>(block.out.size() - deflater_.total_out);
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
