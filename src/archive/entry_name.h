#pragma once

#include <QString>

namespace qen {

// The name a file gets inside the package: its bare file name, with drive, folders
// and "." or ".." parts gone, so an entry never names a folder. Both separators
// count, since a backslash inside a Unix name would read as a folder on Windows.
// Empty when the path ends in no file name at all. See bareName.
QString bareEntryName(const QString& path);

} // namespace qen
