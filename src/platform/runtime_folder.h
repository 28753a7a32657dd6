#pragma once

#include <string>
#include <system_error>

namespace qen::platform {

// Where this user's runtime files go (the toolkit's, the engine's lock
// files) when the session names no folder for them, as in a root shell or a
// service without XDG_RUNTIME_DIR: <temporary folder>/qen10lic-runtime-<uid>,
// made when missing, the user's alone (usePrivateFolder: one of that name
// that is a link, someone else's or open to others is refused). Empty with no
// error where the system needs none (Windows); empty with the error when
// none could be had.
std::string privateRuntimeFolder(std::error_code& error);

} // namespace qen::platform
