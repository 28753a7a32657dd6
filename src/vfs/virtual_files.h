#pragma once

#include <QByteArray>
#include <QString>

namespace qen {

namespace platform {
class MemoryFile;
}

// Files that exist only inside this process: each is a memory file of the
// platform layer (platform/memory_file.h) registered under a path. Nothing is
// ever written to disk, and a file lives until the process ends.
//
// Paths are keys: an absolute POSIX path is compared in its cleaned form; on
// Windows a path is compared as Windows names files (either separator, case
// ignored); anything else (such as a Windows path on Linux) exactly as given.
class VirtualFiles {
public:
    // Makes a new, empty virtual file at path and returns it, to write its
    // content into. Returns nullptr when the path is already taken or no
    // memory file can be made.
    static platform::MemoryFile* create(const QString& path);

    // Whether a virtual file is registered at path.
    static bool exists(const QString& path);

    // The virtual file at path, or nullptr when there is none.
    static const platform::MemoryFile* find(const QString& path);

    // What the virtual file at path holds; empty when there is none.
    static QByteArray contents(const QString& path);
};

// The folder of the running executable, without a trailing separator.
QString executableFolder();

} // namespace qen
