#pragma once

#include <zip.h>

#include <cstdint>
#include <functional>
#include <string>

namespace qen {

class PackageOutput;
class SourceFile;

enum class EntryOutcome { Written, DeflateGrew };

enum class EntryMethod { Deflate, Store };

// Bytes of the file written so far, after each piece.
using EntryProgress = std::function<void(std::uint64_t bytesDone)>;

// Writes one entry into an open archive, streaming the file from its start. With Deflate, the
// data is deflated on that many threads (see ParallelDeflater), and the entry is
// finished even when it came out larger than the file: DeflateGrew tells the
// caller to write it again stored. An empty file is always stored, with neither
// option bit. The entry name is UTF-8. Throws PackageFailure on any failure, and
// whatever progress throws.
EntryOutcome writeEntry(zipFile zip, PackageOutput& output, SourceFile& source, const std::string& entryName,
                        EntryMethod method, unsigned threads, const EntryProgress& progress);

} // namespace qen
