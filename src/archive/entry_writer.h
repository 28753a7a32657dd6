#pragma once

#include <QString>

#include <zip.h>

#include <cstddef>
#include <vector>

namespace qen {

class PackageOutput;

// Chunk size for reading the file and for deflate's output. Memory stays at two
// chunks whatever the file's size.
inline constexpr size_t kArchiveChunkBytes = size_t(1) << 20;

// Deflate settings of the "super fast" option: level 1 (minizip then sets general
// purpose bits 1 and 2), raw deflate with zlib's usual window and memory.
inline constexpr int kDeflateLevel = 1;
inline constexpr int kDeflateMemLevel = 8;

struct EntryBuffers {
    std::vector<unsigned char> in = std::vector<unsigned char>(kArchiveChunkBytes);
    std::vector<unsigned char> out = std::vector<unsigned char>(kArchiveChunkBytes);
};

enum class EntryOutcome { Written, DeflateGrew };

enum class EntryMethod { Deflate, Store };

// Writes one entry into an open archive, streaming the file through the buffers.
// With Deflate, the entry is finished even when it came out larger than the file,
// and DeflateGrew tells the caller to write it again stored. An empty file is
// always stored, with neither option bit. Throws qen::Error on any failure.
EntryOutcome writeEntry(zipFile zip, PackageOutput& output, const QString& sourcePath,
                        const QString& entryName, EntryMethod method, EntryBuffers& buffers);

} // namespace qen
