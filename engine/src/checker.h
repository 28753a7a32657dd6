#pragma once

#include "ast.h"

#include <string_view>

namespace qen::script {

// Rejects, before anything runs, every script the evaluator could not run as
// written: unknown functions, wrong argument counts, locals read before they
// are set, parameter strings the services do not understand and progress
// blocks that are not one-parameter blocks. Throws ScriptError.
//
// The language has no branches, so every value but a progress block's own
// parameter is known here.
void checkScript(const Script& script);

// Parses and checks the text of a progress block; errors name the place inside
// that text. The block may only report progress: a backup started from inside
// another backup's output would be re-entered while its service is still talking.
Block checkProgressBlock(std::string_view text);

} // namespace qen::script
