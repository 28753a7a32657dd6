#include "secret_mask.h"

#include <algorithm>

namespace qen::script {

namespace {

constexpr std::string_view kKey = "password";
constexpr std::string_view kStars = "*****";

// Values hidden wherever they show up. Shorter ones would blank out ordinary
// letters of unrelated texts, and the bounds keep masking cheap on any input;
// every value is still hidden after "Password=".
constexpr size_t kMinLiteralSecret = 3;
constexpr size_t kMaxLiteralSecret = 256;
constexpr size_t kMaxSecrets = 16;

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

struct ValueSpan {
    size_t begin;
    size_t end;
};

// Finds "password" [blanks] "=" [blanks] value, where the value runs to ";",
// a line end or a single quote that ends a quoted text (a doubled quote is
// part of the value, as it is written inside a script).
bool findValue(std::string_view text, size_t from, ValueSpan& out, size_t& keyStart)
{
    for (size_t i = from; i + kKey.size() <= text.size(); ++i) {
        bool match = true;
        for (size_t k = 0; k < kKey.size() && match; ++k)
            match = lower(text[i + k]) == kKey[k];
        if (!match)
            continue;
        size_t j = i + kKey.size();
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t'))
            ++j;
        if (j >= text.size() || text[j] != '=')
            continue;
        ++j;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t'))
            ++j;
        size_t e = j;
        while (e < text.size() && text[e] != ';' && text[e] != '\r' && text[e] != '\n') {
            if (text[e] == '\'') {
                if (e + 1 < text.size() && text[e + 1] == '\'') {
                    e += 2;
                    continue;
                }
                break;
            }
            ++e;
        }
        while (e > j && (text[e - 1] == ' ' || text[e - 1] == '\t'))
            --e;
        keyStart = i;
        out = {j, e};
        return true;
    }
    return false;
}

void replaceAll(std::string& text, const std::string& what)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + kStars.size()))
        text.replace(at, what.size(), kStars);
}

} // namespace

SecretMask::SecretMask(std::string_view source)
{
    ValueSpan v{};
    size_t key = 0;
    for (size_t from = 0; findValue(source, from, v, key); from = std::max(v.end, key + 1)) {
        std::string raw(source.substr(v.begin, v.end - v.begin));
        std::string plain;
        for (size_t i = 0; i < raw.size(); ++i) {
            plain += raw[i];
            if (raw[i] == '\'' && i + 1 < raw.size() && raw[i + 1] == '\'')
                ++i;
        }
        for (std::string* s : {&raw, &plain})
            if (s->size() >= kMinLiteralSecret && s->size() <= kMaxLiteralSecret && secrets_.size() < kMaxSecrets &&
                std::find(secrets_.begin(), secrets_.end(), *s) == secrets_.end())
                secrets_.push_back(*s);
    }
    // Longest first, so a value that contains another is hidden whole.
    std::sort(secrets_.begin(), secrets_.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
}

std::string SecretMask::apply(std::string_view text) const
{
    std::string out;
    ValueSpan v{};
    size_t key = 0, from = 0;
    while (findValue(text, from, v, key)) {
        out.append(text.substr(from, v.begin - from));
        if (v.end > v.begin)
            out.append(kStars);
        from = v.end;
    }
    out.append(text.substr(from));
    for (const std::string& s : secrets_)
        replaceAll(out, s);
    return out;
}

} // namespace qen::script
