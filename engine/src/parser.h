#pragma once

#include "ast.h"

#include <string_view>

namespace qen::script {

// Builds the syntax tree of a whole script: blocks, each optionally followed
// by ";". Throws ScriptError at the first fault; checks no names.
Script parseScript(std::string_view source);

// Parses a text that must hold exactly one block (a progress block held by a local).
Block parseSingleBlock(std::string_view source);

} // namespace qen::script
