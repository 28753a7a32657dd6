/*
 * Builds the syntax tree of a script by recursive descent with one token of lookahead. The
 * constructor reads the first token; each rule then inspects current_ and takes it with next(),
 * which fetches the following one from the lexer. The first token that does not fit throws a
 * ScriptError at its position, so the caller gets a whole tree or none.
 */
#include "parser.h"

#include "lexer.h"

#include <array>

namespace qen::script {

namespace {

const std::array<std::string_view, 5> kReserved = {"execute", "ibeblock", "as", "begin", "end"};

// The lexer knows no reserved words; they arrive as ordinary Name tokens and are told apart here.
bool isReserved(std::string_view name)
{
    for (auto word : kReserved)
        if (sameName(name, word))
            return true;
    return false;
}

// A quoted text is mentioned without its contents, so they stay out of the error message.
std::string describe(const Token& t)
{
    switch (t.kind) {
    case TokenKind::Name: return "\"" + t.value + "\"";
    case TokenKind::Text: return "một chuỗi";
    case TokenKind::LeftParen: return "\"(\"";
    case TokenKind::RightParen: return "\")\"";
    case TokenKind::Comma: return "\",\"";
    case TokenKind::Semicolon: return "\";\"";
    case TokenKind::Equals: return "\"=\"";
    case TokenKind::End: return "cuối đoạn lệnh";
    }
    return "?";
}

// The language, one function per rule; names (NAME) ignore case, and the
// words execute, ibeblock, as, begin and end are reserved; TEXT is a quoted
// text, its quotes doubled inside.
class Parser {
public:
    explicit Parser(std::string_view source) : lexer_(source), current_(lexer_.next()) {}

    /* script -> ( block [";"] )* END-OF-TEXT */
    Script script()
    {
        Script s;
        // An empty source gives a script with no blocks. One semicolon after a block is optional;
        // a second one fails in block(), which needs "execute".
        while (peek().kind != TokenKind::End) {
            s.blocks.push_back(block());
            if (peek().kind == TokenKind::Semicolon)
                next();
        }
        return s;
    }

    /* singleBlock -> block [";"] END-OF-TEXT */
    Block singleBlock()
    {
        // Unlike script(), this refuses an empty source, since block() needs its "execute".
        Block b = block();
        if (peek().kind == TokenKind::Semicolon)
            next();
        if (peek().kind != TokenKind::End)
            fail("chỉ được có một khối lệnh, gặp " + describe(peek()));
        return b;
    }

private:
    const Token& peek() const { return current_; }
    // The reference returned is to previous_ and holds the token just taken only until the next
    // call, so callers copy what they need at once. A character the lexer refuses is reported when
    // the token before it is taken.
    const Token& next()
    {
        previous_ = std::move(current_);
        current_ = lexer_.next();
        return previous_;
    }

    [[noreturn]] void fail(const std::string& message) const { throw ScriptError(peek().pos, message); }

    bool atWord(std::string_view word) const { return peek().kind == TokenKind::Name && sameName(peek().value, word); }

    void expectWord(std::string_view word)
    {
        if (!atWord(word))
            fail("cần \"" + std::string(word) + "\", gặp " + describe(peek()));
        next();
    }

    void expect(TokenKind kind, std::string_view what)
    {
        if (peek().kind != kind)
            fail("cần " + std::string(what) + ", gặp " + describe(peek()));
        next();
    }

    /* name -> NAME, not a reserved word */
    std::string localName(std::string_view what)
    {
        if (peek().kind != TokenKind::Name)
            fail("cần " + std::string(what) + ", gặp " + describe(peek()));
        // Keeping these words out of names is what lets "end" close a block and "execute" reveal a
        // missing "end".
        if (isReserved(peek().value))
            fail("từ khóa " + describe(peek()) + " không dùng làm tên được");
        return next().value;
    }

    // ' (để đóng "begin" ở dòng 3)': what an expected closer closes, and where that opened.
    static std::string closing(std::string_view opener, SourcePos at)
    {
        return " (để đóng " + std::string(opener) + " ở dòng " + std::to_string(at.line) + ")";
    }

    /* block -> EXECUTE IBEBLOCK [ "(" parameter ( "," parameter )* ")" ] AS BEGIN statement* END
       parameter -> name name          (its name, then its type) */
    Block block()
    {
        Block b;
        b.pos = peek().pos;
        b.begin = peek().begin;
        expectWord("execute");
        expectWord("ibeblock");
        if (peek().kind == TokenKind::LeftParen) {
            const SourcePos open = next().pos;
            for (;;) {
                // No check for ")" comes first, so an empty list "()" is refused, as is a comma
                // with no parameter after it; a block without parameters leaves the parentheses
                // out.
                Parameter p;
                p.pos = peek().pos;
                p.name = localName("tên tham số");
                p.type = localName("kiểu của tham số");
                b.params.push_back(std::move(p));
                if (peek().kind == TokenKind::Comma) {
                    next();
                    continue;
                }
                expect(TokenKind::RightParen, "\",\" hoặc \")\"" + closing("\"(\" của danh sách tham số", open));
                break;
            }
        }
        expectWord("as");
        const SourcePos begin = peek().pos;
        expectWord("begin");
        while (!atWord("end")) {
            // The text ends, or the next block starts, before this one's "end".
            if (peek().kind == TokenKind::End || atWord("execute"))
                fail("cần \"end\"" + closing("\"begin\"", begin) + ", gặp " + describe(peek()));
            b.body.push_back(statement());
        }
        // The range stops after "end" and leaves out a semicolon behind it: "execute ibeblock as
        // begin end;" at the start of the source gives 0 to 29.
        b.end = next().end;
        return b;
    }

    /* statement -> name "=" expression ";"
                  | name "(" [ expression ( "," expression )* ] ")" ";" */
    Statement statement()
    {
        Statement s;
        s.pos = peek().pos;
        s.begin = peek().begin;
        const std::string name = localName("một câu lệnh hoặc \"end\"");
        // The token after the name decides between assignment and call.
        if (peek().kind == TokenKind::Equals) {
            next();
            s.action = Assignment{name, expression()};
        } else if (peek().kind == TokenKind::LeftParen) {
            const SourcePos open = next().pos;
            Call call{name, {}};
            // Tested first so that "f()" gives a call with no arguments; once a comma is taken an
            // expression must follow, so "f(a,)" fails. The number of arguments is not judged
            // here.
            if (peek().kind != TokenKind::RightParen) {
                for (;;) {
                    call.args.push_back(expression());
                    if (peek().kind != TokenKind::Comma)
                        break;
                    next();
                }
            }
            expect(TokenKind::RightParen, "\",\" hoặc \")\"" + closing("\"(\" của \"" + name + "\"", open));
            s.action = std::move(call);
        } else {
            fail("cần \"=\" hoặc \"(\" sau \"" + name + "\", gặp " + describe(peek()));
        }
        // Must be read before the semicolon is taken: previous_ is still the statement's last
        // token, a ")" or the assigned expression, so the range ends without the semicolon.
        s.end = previous_.end;
        expect(TokenKind::Semicolon, "\";\" cuối câu lệnh");
        return s;
    }

    /* expression -> TEXT | name */
    Expression expression()
    {
        Expression e;
        e.pos = peek().pos;
        if (peek().kind == TokenKind::Text) {
            e.kind = Expression::Kind::Text;
            e.value = next().value;
        } else if (peek().kind == TokenKind::Name && !isReserved(peek().value)) {
            // Only marks the name as a local; whether it has been assigned is not checked while
            // parsing.
            e.kind = Expression::Kind::Local;
            e.value = next().value;
        } else {
            fail("cần một chuỗi hoặc tên biến, gặp " + describe(peek()));
        }
        return e;
    }

    // Must stay declared before current_: members are initialized in this order, and the
    // constructor fills current_ by calling lexer_.next().
    Lexer lexer_;
    Token current_;
    Token previous_;
};

} // namespace

Script parseScript(std::string_view source)
{
    return Parser(source).script();
}

Block parseSingleBlock(std::string_view source)
{
    return Parser(source).singleBlock();
}

} // namespace qen::script
