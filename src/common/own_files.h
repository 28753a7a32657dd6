#pragma once

#include <QString>

#include <system_error>

namespace qen {

// The files a command made itself (the package, the backup, the restored
// copy) removed or renamed over. On Windows another program may hold one for
// a moment just after it was closed (a virus scanner looks at every new
// file): a sharing violation (or an access denied, which a rename onto a
// held file gives) is tried again for a few seconds before it is the answer.
std::error_code removeOwnFile(const QString& path);
std::error_code replaceOwnFile(const QString& from, const QString& to);

// How long a file held by another program is waited for.
inline constexpr int kHeldFileWaitMs = 5000;

// The system's words for a failure, and for a file held by another program
// what that means in the program's own language.
QString failureWords(const std::error_code& error);

} // namespace qen
