#pragma once

#include "script_error.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qen::script {

enum class TokenKind { Name, Text, LeftParen, RightParen, Comma, Semicolon, Equals, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string value; // a name as written, or a quoted text with its doubled quotes undone
    SourcePos pos;
    size_t begin = 0; // byte offsets into the source, quotes included
    size_t end = 0;
};

// Splits a script into tokens; the last one is always End. Throws ScriptError
// on a character outside the language or a text with no closing quote.
std::vector<Token> tokenize(std::string_view source);

// Names are compared without regard to case; they are ASCII only.
bool sameName(std::string_view a, std::string_view b);

} // namespace qen::script
