#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qen {

// One file to put into a package, under its entry name (UTF-8).
struct PackageEntry {
    std::string path;
    std::string name;
};

// Bytes of the entries' files read and written so far: 0 when a pass over them
// begins, then after each piece. When an entry has to be written again stored,
// a new pass begins from 0. Every entry's file is open by the first 0 and read
// from that open file to the end, so from then on a file may take another name
// (or lose its own) without changing what is written.
using PackageProgress = std::function<void(std::uint64_t bytesDone)>;

// Writes a whole package over the file at path (created or emptied): each entry
// deflated at level 1 ("super fast", general-purpose bits 1 and 2) on that many
// threads, stored instead when deflating made it strictly larger than its
// file, Zip64 records for files over 4 GiB, and the one-segment split marker
// "PK00" first when splitMarker is set. Returns the bytes of the entries' files.
// Throws PackageFailure on any failure, and whatever progress throws; the file
// is then back to zero bytes, so nothing half-written looks like a result.
std::uint64_t writePackage(const std::string& path, const std::vector<PackageEntry>& entries, bool splitMarker,
                           unsigned threads, const PackageProgress& progress);

} // namespace qen
