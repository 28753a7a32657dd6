/*
 * Turns script text into tokens on request, each with its byte range, line and column. next()
 * skips blanks and picks the token's kind from its first byte; the source is walked only through
 * advance(), which keeps offset and position in step. The name functions at the end fold ASCII
 * case and leave other bytes alone.
 */
#include "lexer.h"

namespace qen::script {

namespace {

bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isNamePart(char c)
{
    // Digits and "$" may continue a name but not start one: "a$1" is a name, while "$a" is refused
    // at its first character.
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '$';
}

std::string describe(char c)
{
    // A plain char may be negative, which would spoil the range test and the digit lookup: byte
    // 0xC3 must count as 195 to give "C" (195 >> 4 = 12) and "3".
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x21 && u < 0x7f)
        return std::string("\"") + c + "\"";
    static const char digits[] = "0123456789ABCDEF";
    return std::string("(mã 0x") + digits[u >> 4] + digits[u & 15] + ")";
}

} // namespace

Token Lexer::next()
{
    skipBlanks();
    Token t;
    t.pos = pos_;
    t.begin = at_;
    // The End token is empty, with begin and end both at the source's size.
    if (at_ >= src_.size()) {
        t.end = at_;
        return t;
    }
    const char c = src_[at_];
    if (isNameStart(c)) {
        t.kind = TokenKind::Name;
        while (at_ < src_.size() && isNamePart(src_[at_]))
            advance();
        t.value = std::string(src_.substr(t.begin, at_ - t.begin));
    } else if (c == '\'') {
        t.kind = TokenKind::Text;
        t.value = quotedText(t.pos);
    } else {
        switch (c) {
        case '(': t.kind = TokenKind::LeftParen; break;
        case ')': t.kind = TokenKind::RightParen; break;
        case ',': t.kind = TokenKind::Comma; break;
        case ';': t.kind = TokenKind::Semicolon; break;
        case '=': t.kind = TokenKind::Equals; break;
        default: throw ScriptError(pos_, "ký tự không hợp lệ " + describe(c));
        }
        advance();
    }
    t.end = at_;
    return t;
}

// Moves one byte on, keeping line and column: CR LF, LF and a lone CR
// each end a line; UTF-8 continuation bytes do not start a column.
void Lexer::advance()
{
    const char c = src_[at_++];
    // The CR of a CR LF pair matches neither branch, so the pair counts as one line end. "é" is
    // the bytes C3 A9: the first moves the column, the second does not.
    if (c == '\n' || (c == '\r' && (at_ >= src_.size() || src_[at_] != '\n'))) {
        ++pos_.line;
        pos_.column = 1;
    } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        ++pos_.column;
    }
}

void Lexer::skipBlanks()
{
    while (at_ < src_.size()) {
        const char c = src_[at_];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return;
        advance();
    }
}

std::string Lexer::quotedText(SourcePos open)
{
    std::string value;
    advance(); // the opening quote
    for (;;) {
        if (at_ >= src_.size())
            throw ScriptError(open, "chuỗi chưa được đóng bằng dấu nháy đơn");
        if (src_[at_] == '\'') {
            advance();
            // A quote right after a quote is content, otherwise the text is over: 'it''s' gives
            // it's, and '' gives an empty text.
            if (at_ < src_.size() && src_[at_] == '\'') {
                value += '\'';
                advance();
                continue;
            }
            return value;
        }
        value += src_[at_];
        advance();
    }
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Folds exactly as sameName does, so names equal there share one key here; change both together.
std::string nameKey(std::string_view name)
{
    std::string s(name);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace qen::script
