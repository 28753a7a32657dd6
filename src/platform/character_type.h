#pragma once

namespace qen::platform {

// Gives this process, and the programs it starts, a UTF-8 character type, so
// that non-ASCII file names can be opened by their bytes. POSIX: C.UTF-8 put
// into the environment, replacing variables that name a locale the machine
// lacks, then the process's locale set from it; a machine without a UTF-8
// locale keeps what it has. Windows: the locale set from the system's alone;
// file names go through the UTF-16 calls there and do not depend on it.
void useUtf8CharacterType();

} // namespace qen::platform
