#pragma once

#include "service_options.h"

#include <string>

namespace qen::script {

struct DatabaseState {
    int shutdownMode = 0; // MON$SHUTDOWN_MODE: 0 online, 1 multi-user, 2 single-user, 3 full shutdown
    int userTables = 0;
};

// Each attaches to the database file with the account given, asks, and detaches
// before returning, also on failure. Throws BackendError with the engine's text.
void probeAttach(const ClientSettings& client, const std::string& database);
DatabaseState probeState(const ClientSettings& client, const std::string& database);

} // namespace qen::script
