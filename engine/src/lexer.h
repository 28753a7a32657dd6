#pragma once

#include "script_error.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace qen::script {

enum class TokenKind { Name, Text, LeftParen, RightParen, Comma, Semicolon, Equals, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string value; // a name as written, or a quoted text with its doubled quotes undone
    SourcePos pos;
    size_t begin = 0; // byte offsets into the source, quotes included
    size_t end = 0;
};

// Reads a script one token at a time, so the first fault in reading order is
// the one reported. After the source ends, every call gives End. Throws
// ScriptError on a character outside the language or a text with no closing quote.
class Lexer {
public:
    explicit Lexer(std::string_view source) : src_(source) {}
    Token next();

private:
    void advance();
    void skipBlanks();
    std::string quotedText(SourcePos open);

    std::string_view src_;
    size_t at_ = 0;
    SourcePos pos_;
};

// Names are compared without regard to case; they are ASCII only.
bool sameName(std::string_view a, std::string_view b);

// The form under which a name is looked up.
std::string nameKey(std::string_view name);

} // namespace qen::script
