#pragma once

namespace qen::platform {

// Points the process's standard input at nothing: a restore of a truncated
// backup asks for the next volume there and would wait on a terminal or a pipe.
void detachStandardInput();

} // namespace qen::platform
