#pragma once

#include <cstddef>

namespace qen {

// Deflate settings of the "super fast" option: level 1 (minizip then sets general
// purpose bits 1 and 2), raw deflate with zlib's usual window and memory.
inline constexpr int kDeflateLevel = 1;
inline constexpr int kDeflateMemLevel = 8;
inline constexpr int kDeflateWindowBits = 15;

// Deflate can refer back this far, so this much of the data before a block is
// all it needs to compress that block as one stream would.
inline constexpr size_t kDictionaryBytes = size_t(1) << kDeflateWindowBits;

// The file is deflated in blocks of this size, each on its own. Smaller blocks
// spread a small file over more threads; each block costs a dictionary set-up
// and a few bytes of flush, which weigh less the larger it is.
inline constexpr size_t kDeflateBlockBytes = size_t(512) << 10;

} // namespace qen
