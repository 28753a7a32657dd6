#pragma once

#include <QString>

#include <cstdint>
#include <string>

namespace qen {

// Makes this process fit the embedded Firebird engine; call once, before the
// client library is loaded:
// - standard input on nothing, since a restore of a truncated backup asks
//   for the next volume there and would hang on a terminal or a pipe;
// - a UTF-8 character type, without which non-ASCII paths cannot be opened,
//   set in the environment as well, so that it survives the application
//   object's constructor and reaches the engine's tools we start;
// - a lock folder of this process's own (FIREBIRD_LOCK) inside one of this
//   user's, which our child processes start from; it goes at exit, and those
//   of killed processes at the next start. Made and used through handles that
//   follow no link, the engine given the folder held open (/proc/self/fd/N),
//   so a folder swapped for a link never sends its files elsewhere. When no
//   private folder can be had, the engine gets none (never the machine's
//   shared /tmp/firebird) and requireEngineLockRoom says why;
// - where the platform keeps them there (Windows), the engine's temporary
//   files in the user's folder as well (FIREBIRD_TMP, unless set already);
//   the Windows kit's Firebird writes its log beside the lock files.
void prepareEngineProcess();

// The engine's lock folder as prepareEngineProcess chose it.
QString engineLockFolder();

// This process's lock folder, removed now rather than at exit: for a process
// that ends without running its exit handlers (_Exit).
void removeEngineLockFolder();

// Firebird maps its lock files into memory and dies of SIGBUS when their
// device has no room for the pages it touches: before the engine opens a
// database, this throws qen::Error naming the folder when its device holds
// less than kEngineLockRoom, or when there is no private lock folder.
void requireEngineLockRoom();
inline constexpr std::uint64_t kEngineLockRoom = 4u << 20; // a lock table, its monitor and mapping files

// The user's folder: `inherited` (a parent's choice) when it is a
// private folder of ours, else `base`/qen10lic-firebird-<user> when it is or
// can be made one, else a fresh private folder beside it. Empty when none
// can be made.
std::string choosePrivateLockFolder(const std::string& base, const std::string& user, const char* inherited);

} // namespace qen
