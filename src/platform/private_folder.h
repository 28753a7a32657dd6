#pragma once

#include "platform/own_folder.h"

#include <string>
#include <system_error>
#include <vector>

namespace qen::platform {

// A folder that this user alone can reach. Firebird's lock files go there: a
// folder of that name made first by someone else would hold them, or lock us
// out of the engine.

// Makes `path` for this user alone when it is missing. When it is there, it
// must be a folder, no link, this user's, and closed to everyone else;
// otherwise the error says which of these it is not, and nothing is changed.
std::error_code usePrivateFolder(const std::string& path);

// Whether folders of ours may be made in `base` so that nobody else can
// rename them away or put a link in their place: a base of this user's or
// the system's, which others cannot write to, or only as /tmp lets them
// (sticky: nobody renames another's entries). Always on Windows, whose base
// is the user's own profile.
std::error_code safeBaseFolder(const OwnFolder& base);

// Whether a folder of ours is closed to everyone else (POSIX: no group or
// others' bits).
std::error_code closedToOthers(const OwnFolder& folder);

// Makes a new folder for this user alone, named `prefix` and a random ending,
// and gives its path.
std::error_code makeFreshPrivateFolder(const std::string& prefix, std::string& path);

// Where such folders of this user's go: $XDG_RUNTIME_DIR, else /tmp; the
// user's local application data on Windows. Empty when there is none.
std::string privateFolderBase();

// Where to try, in order: on POSIX $XDG_RUNTIME_DIR when set, then $TMPDIR or
// /tmp (the runtime folder may name one that is gone or another user's, as
// after su); on Windows the one base.
std::vector<std::string> privateFolderBases();

// What tells this user's folders from another's in a shared base: the user
// id on POSIX; nothing on Windows, whose base is the user's own.
std::string thisUserTag();

// Each process of ours keeps its lock files in a folder of its own inside
// the user's: the engine's shared tables hold mutexes that do not wake a
// waiter in another process, so processes sharing them could hang for good.

// Whether each process takes a folder of its own there (POSIX). On Windows
// Firebird names its shared memory by the file's name alone, in the session's
// namespace, so processes with folders of their own would collide ("Wrong file
// for memory mapping"): there they share the user's, and its kernel mutexes
// wake waiters in any process.
bool lockFolderOfEachProcess();

// Whether the engine's temporary files (a restore's sorts) go into the user's
// folder too. On Windows yes: with its log and locks, in the user's own
// %LOCALAPPDATA%, whatever TEMP names. On POSIX no: that folder is in
// $XDG_RUNTIME_DIR, a small memory device, and the engine's own choice ($TMP,
// /tmp) has the room.
bool engineTemporaryFilesInPrivateFolder();

// This process's mark among such folders (its id).
std::string thisProcessTag();

// True when no process runs under the mark `tag` any more.
bool processTagEnded(const std::string& tag);


} // namespace qen::platform
