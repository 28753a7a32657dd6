#pragma once

namespace qen {

// Gives the process a runtime folder of the user's own
// (platform::privateRuntimeFolder) when the session names none, before the
// toolkit looks for one and complains on every start ("XDG_RUNTIME_DIR not
// set"). Call before the application object, and before the engine's lock
// folder is chosen (prepareEngineProcess puts it there). Where none can be
// had, the toolkit's own fallback and its warning stay.
void provideRuntimeFolder();

} // namespace qen
