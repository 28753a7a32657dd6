#pragma once

#include "platform/file.h"

#include <cstdint>
#include <functional>
#include <string>
#include <system_error>

namespace qen::platform {

// What a path names, without following a link's target for the kind.
enum class PathKind { Missing, Regular, Folder, Device, Pipe, Socket, Other };
PathKind pathKind(const std::string& path);

// What the path names, following links (stat); a missing path is an error
// that meansMissing() tells apart.
std::error_code pathStatus(const std::string& path, FileStatus& out);

// The folder part of a path, "." when it has none: up to the last "/"; on
// Windows the last "/" or "\\", keeping a drive's root ("C:\\").
std::string folderOf(const std::string& path);

// The file's data on the device, opened by its path.
std::error_code flushFile(const std::string& path);
// The same, telling how far it is: `progress(bytesOnDevice, size)` after each
// piece of a few MiB the device has taken (POSIX sends the whole file on its
// way at once, as fsync would, then waits for it piece by piece); Windows has
// no such call, and reports once, when the flush is done.
std::error_code flushFile(const std::string& path,
                          const std::function<void(std::int64_t done, std::int64_t total)>& progress);

// Sends what the file holds so far on its way to the device and returns at
// once, so that a later flush has less to wait for; a file still being
// written may be nudged again. POSIX: sync_file_range(SYNC_FILE_RANGE_WRITE);
// nothing on Windows, which has no such call.
void startWriteback(const std::string& path);

// The folder's entries on the device, so that a file created or renamed in it
// keeps its name after a power loss. POSIX: fsync on the folder; a file system
// that cannot flush a folder keeps its names otherwise. Windows has no such
// call: a folder cannot be opened for writing, which FlushFileBuffers needs, and
// the names are made durable where they change instead (see replaceFile), so
// this is a no-op there.
std::error_code flushFolder(const std::string& folder);

// Renames from onto to, replacing a file there: rename(2); on Windows
// MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, which
// returns only once the new name is on the device.
std::error_code replaceFile(const std::string& from, const std::string& to);

std::error_code removeFile(const std::string& path);

// Makes the folder and every missing folder above it; one that is there is
// fine. The error is the first the system gave ("No space left on device",
// "Not a directory" for a file in the way).
std::error_code makeFolders(const std::string& path);

// Renames a file or a folder, never over anything that has the name: fails
// with errc::file_exists then, and nothing changes. POSIX: renameat2 with
// RENAME_NOREPLACE; Windows: MoveFileExW with MOVEFILE_WRITE_THROUGH alone.
std::error_code renameNoReplace(const std::string& from, const std::string& to);

} // namespace qen::platform
