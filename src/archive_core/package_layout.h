#pragma once

#include <string>

namespace qen {

// Reads a finished package's records back from the file, without inflating its
// data: exactly one entry, of that name (UTF-8), unencrypted, stored or
// deflated; a local header that agrees with the central directory on method,
// sizes, CRC and name; and data that fills the file exactly from that header to
// the central directory, where the end record says it begins. The data itself
// was proven by the writer, block by block, as it was written (see
// BlockDeflater). Throws PackageFailure saying what is wrong.
void checkPackageLayout(const std::string& packagePath, const std::string& entryName);

} // namespace qen
