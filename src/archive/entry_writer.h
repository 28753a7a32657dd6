#pragma once

#include <QString>

#include <zip.h>

#include <cstdint>
#include <functional>

namespace qen {

class PackageOutput;

enum class EntryOutcome { Written, DeflateGrew };

enum class EntryMethod { Deflate, Store };

// Bytes of the file written so far, after each piece.
using EntryProgress = std::function<void(std::uint64_t bytesDone)>;

// Writes one entry into an open archive, streaming the file. With Deflate, the
// data is deflated on that many threads (see ParallelDeflater), and the entry is
// finished even when it came out larger than the file: DeflateGrew tells the
// caller to write it again stored. An empty file is always stored, with neither
// option bit. Throws qen::Error on any failure, and whatever progress throws.
EntryOutcome writeEntry(zipFile zip, PackageOutput& output, const QString& sourcePath, const QString& entryName,
                        EntryMethod method, unsigned threads, const EntryProgress& progress);

} // namespace qen
