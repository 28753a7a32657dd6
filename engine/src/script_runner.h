#pragma once

#include "callbacks.h"
#include "services_backend.h"

#include <cstddef>
#include <string_view>

namespace qen::script {

inline constexpr size_t kMaxScriptBytes = 64 * 1024;

// Parses and checks the whole script, then runs it; a script that does not
// pass gets exactly one error callback (with the whole script as statement
// text) and nothing of it runs.
void runScript(std::string_view source, const Callbacks& callbacks, ServicesBackend& backend);

} // namespace qen::script
