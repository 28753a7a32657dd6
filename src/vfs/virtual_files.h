#pragma once

#include <QString>

namespace qen {

// Files that exist only inside this process: each is an anonymous in-memory
// file (memfd) registered under a path. Nothing is ever written to disk, and a
// file lives until the process ends.
//
// Paths are keys: an absolute POSIX path is compared in its cleaned form,
// anything else (such as a Windows path) exactly as given.
class VirtualFiles {
public:
    // Makes a new, empty virtual file at path and returns a handle to write
    // its content through; the caller closes that handle. Returns -1 when
    // the path is already taken or no in-memory file can be made.
    static int create(const QString& path);

    // Whether a virtual file is registered at path.
    static bool exists(const QString& path);

    // A path that the system's own calls (open, dlopen) accept for the
    // virtual file at path, or an empty text when there is none.
    static QString systemPath(const QString& path);
};

// The folder of the running executable, without a trailing separator.
QString executableFolder();

} // namespace qen
