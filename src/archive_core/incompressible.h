#pragma once

#include <cstddef>

namespace qen {

// Pieces of this size are judged one by one; a database page is 4, 8 or 16 KiB.
inline constexpr size_t kJudgedPieceBytes = size_t(8) << 10;

// True when the bytes spread so evenly over all 256 values (above 7.9 bits of
// order-0 entropy per byte) that deflate could win at most about 1% on them:
// already compressed or encrypted data. Deflate at level 1 spends most of its
// time on such bytes only to store them after all, so the deflater stores them
// at once. Text, records and pages of zeros come out far below the bound. On
// short pieces the measure runs low, so they are deflated as before. Pieces of
// up to kJudgedPieceBytes.
bool looksIncompressible(const unsigned char* data, size_t size);

} // namespace qen
