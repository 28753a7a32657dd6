#pragma once

#include <string>

namespace Firebird {
class IMaster;
}

namespace qen::script {

// The master interface of the Firebird client library `name`: a name for the
// loader's search ("libfbclient.so.2") or a path. Throws BackendError when the
// library cannot be loaded or is not a Firebird client.
//
// A library once loaded stays loaded for the life of the process: the engine
// inside it keeps threads and exit handlers, and the program's own data layer
// uses the same library.
Firebird::IMaster* clientMaster(const std::string& name);

} // namespace qen::script
