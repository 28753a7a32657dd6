#pragma once

namespace qen {

// Makes this process fit the embedded Firebird engine; call once, before the
// client library is loaded:
// - standard input on /dev/null, since a restore of a truncated backup asks
//   for the next volume there and would hang on a terminal or a pipe;
// - a UTF-8 character type, without which non-ASCII paths cannot be opened,
//   set in the environment as well, so that it survives the application
//   object's constructor and reaches the engine's tools we start;
// - a lock folder of this user's own, so a folder made by another user
//   cannot lock us out.
void prepareEngineProcess();

} // namespace qen
