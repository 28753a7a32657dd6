#pragma once

#include "common/embedded_engine.h"

#include <QString>

namespace Firebird {
class IMaster;
}

namespace qen {

// Loads a client library by name once and keeps it loaded for the life of
// the process (the engine inside it cannot be unloaded safely).
// Throws Error("Cannot load client library: <name>") when it cannot be
// loaded or lacks fb_get_master_interface.
Firebird::IMaster* loadClientLibrary(const QString& name);

} // namespace qen
