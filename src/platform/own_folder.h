#pragma once

#include "platform/file_identity.h"
#include "platform/unique_handle.h"

#include <string>
#include <system_error>
#include <vector>

namespace qen::platform {

// A folder the program made for itself (a scratch or staging folder, a lock
// folder), held open: it was reached without following a link at its own
// name, it is a folder, and on POSIX it is this user's. What is emptied or
// removed is emptied through this handle, so a link put at the name, before
// or meanwhile, never leads a removal into what it points to. On Windows the
// handle also keeps the folder from being renamed or replaced while held.
class OwnFolder {
public:
    OwnFolder() = default;
    OwnFolder(UniqueHandle handle, FileIdentity identity, std::string path)
        : handle_(std::move(handle)), identity_(identity), path_(std::move(path))
    {
    }
    bool valid() const { return handle_.valid(); }
    const UniqueHandle& handle() const { return handle_; }
    const FileIdentity& identity() const { return identity_; }
    const std::string& path() const { return path_; } // as it was opened
    // On POSIX a path to the folder itself that no rename or link can
    // redirect, /proc/self/fd/N, with N a second handle of the folder that
    // the process keeps to its end and its children inherit under the same
    // number, so the path means the same folder in them (a tool the program
    // or a test starts with its environment); empty where the system has none.
    std::string pinnedPath() const;

private:
    UniqueHandle handle_;
    FileIdentity identity_;
    std::string path_;
};

// The errors for a name that is not a folder of ours: a link (or a Windows
// reparse point), something else than a folder, another user's. Any other
// error is a failure of the system's.
bool notOwnFolder(const std::error_code& error);

// Opens `path`: its parent as the system finds it, its last name never
// followed.
std::error_code openOwnFolder(const std::string& path, OwnFolder& folder);

// Opens `path` as the system finds it, links followed, whoever's: a folder
// the operator chose (a result folder), where folders of ours are made.
std::error_code openFolderAsFound(const std::string& path, OwnFolder& folder);

// Opens `name` inside `parent`, never following it.
std::error_code openOwnFolderIn(const OwnFolder& parent, const std::string& name, OwnFolder& folder);

// Makes `name` inside `parent` (for this user alone when `privateMode`), a new
// folder: file_exists when anything is there, link or not. Then opens it and
// checks that it is the one just made.
std::error_code makeOwnFolderIn(const OwnFolder& parent, const std::string& name, OwnFolder& folder,
                                bool privateMode = false);

// The same with a name of `prefix` and a random ending that nothing had.
std::error_code makeUniqueOwnFolderIn(const OwnFolder& parent, const std::string& prefix, OwnFolder& folder,
                                      bool privateMode = false);

// The names the folder holds, "." and ".." left out; none when it cannot be read.
std::vector<std::string> ownFolderEntries(const OwnFolder& folder);

// Removes all the folder holds, to any depth; a link inside goes as a link,
// what it leads to stays.
std::error_code emptyOwnFolder(const OwnFolder& folder);

// Removes `name` inside `parent` with all it holds, when it is a folder of
// ours (and, given `expected`, that very folder); anything else there is left
// as it is, with notOwnFolder's error. A name that is not there is no error.
std::error_code removeOwnFolderIn(const OwnFolder& parent, const std::string& name,
                                  const FileIdentity* expected = nullptr);

// The same by path: the parent as the system finds it, the last name never
// followed.
std::error_code removeOwnFolder(const std::string& path);

// Removes the folder held, directly inside `parent`, with all it holds, and
// lets go of it: emptied through its handle, its name removed only while it
// still leads to that folder (else only emptied, with notOwnFolder's error).
// On Windows a held folder cannot be deleted by another handle, so this is
// the way to remove one.
std::error_code removeHeldFolderIn(const OwnFolder& parent, OwnFolder& folder);

} // namespace qen::platform
