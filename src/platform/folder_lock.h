#pragma once

#include "platform/unique_handle.h"

#include <string>
#include <system_error>

namespace qen::platform {

// A lock of this process's own on a folder, held until the object goes or
// the process ends, however it ends. While one is held, another attempt on
// the same folder (reached by any path: links and ".." do not matter), from
// this process or another, is refused as busy. Advisory: only those who ask
// see it; the folder's files stay as free as before.
// POSIX: flock on the folder, opened close-on-exec (no child inherits it).
// Windows: a named mutex of the session, named by the folder's final path.
class FolderLock {
public:

    // Takes the lock on an existing folder (UTF-8 path). busy is set when
    // another holder has it; std::errc::not_supported where the folder's file
    // system takes no locks; the system's error otherwise.
    std::error_code tryLock(const std::string& folder, bool& busy);
    bool isHeld() const { return handle_.valid(); }
    void release() { handle_.reset(); }

private:
    UniqueHandle handle_;
};

} // namespace qen::platform
