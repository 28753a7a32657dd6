/*
 * Converts texts between UTF-8 and the ANSI code page, going through UTF-16 both ways. On the way
 * out the whole text is tried first; only when some character has no exact place is it written
 * character by character. SystemTextCallbacks puts converting functions in front of the caller's
 * callbacks. Being plain functions, they find the caller through a thread-local pointer, which the
 * constructor sets and the destructor puts back, so these objects must end in reverse order on the
 * thread that made them.
 */
#include "code_page_text.h"

#include <windows.h>

#include <bit>

namespace qen::script {

namespace {

// Windows may run with UTF-8 as its ANSI code page; then there is nothing to convert.
bool systemIsUtf8()
{
    return ::GetACP() == CP_UTF8;
}

std::wstring wide(UINT codePage, std::string_view text)
{
    // The system calls treat a zero length as an error, so empty text returns here. The first call
    // below only measures, the second converts.
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int n = ::MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(codePage, 0, text.data(), size, out.data(), n);
    return out;
}

// usedDefault must be null for CP_UTF8, where Windows refuses it; otherwise it tells whether some
// character was replaced by the default one.
std::string narrow(UINT codePage, DWORD flags, std::wstring_view text, BOOL* usedDefault)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int n = ::WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, nullptr, usedDefault);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(codePage, flags, text.data(), size, out.data(), n, nullptr, usedDefault);
    return out;
}

// True when every character of `text` has its own place in the code page.
bool exactly(std::wstring_view text, std::string& out)
{
    BOOL usedDefault = FALSE;
    // Without WC_NO_BEST_FIT_CHARS a lookalike letter would count as an exact match, and
    // usedDefault would stay false.
    out = narrow(CP_ACP, WC_NO_BEST_FIT_CHARS, text, &usedDefault);
    return !usedDefault;
}

std::wstring normalized(NORM_FORM form, std::wstring_view text)
{
    const int size = static_cast<int>(text.size());
    // With no buffer the result is only an estimate of the size, so the output is cut to the
    // length the second call reports. On failure the text comes back as it was.
    const int estimate = ::NormalizeString(form, text.data(), size, nullptr, 0);
    if (estimate <= 0)
        return std::wstring(text);
    std::wstring out(static_cast<size_t>(estimate), L'\0');
    const int n = ::NormalizeString(form, text.data(), size, out.data(), estimate);
    if (n <= 0)
        return std::wstring(text);
    out.resize(static_cast<size_t>(n));
    return out;
}

// One character (one or two UTF-16 units) the code page has no place for:
// peel as few of its combining marks off as make the rest a letter of the code
// page, and write the marks after it.
std::string oneCharacter(std::wstring_view c)
{
    std::string out;
    if (exactly(c, out))
        return out;
    const std::wstring parts = normalized(NormalizationD, c);
    const size_t marks = parts.size() - 1;
    if (parts.size() >= 2 && marks <= 3 && !IS_HIGH_SURROGATE(parts[0])) {
        for (int peel = 1; peel <= static_cast<int>(marks); ++peel) {
            // Each bit of set stands for one combining mark to peel. "ộ" splits into o, dot below
            // and circumflex: marks is 2, and set 1 puts the dot in tail and the circumflex in
            // head, which composes to "ô". In code page 1258 both parts fit, so that is the
            // answer.
            for (unsigned set = 1; set < (1u << marks); ++set) {
                if (std::popcount(set) != peel)
                    continue;
                std::wstring head(1, parts[0]), tail;
                for (size_t k = 0; k < marks; ++k)
                    ((set >> k) & 1 ? tail : head) += parts[k + 1];
                std::string letter, rest;
                if (exactly(normalized(NormalizationC, head), letter) && exactly(tail, rest))
                    return letter + rest;
            }
        }
    }
    return narrow(CP_ACP, 0, c, nullptr);
}

thread_local const Callbacks* tCaller = nullptr;

std::string forCaller(const char* utf8)
{
    return utf8 ? toSystemText(utf8) : std::string();
}

int32_t IBES_CALL errorInCodePage(const char* statement, const char* error)
{
    // The temporary strings last until the call returns; a callback that wants the text later has
    // to copy it.
    return tCaller->onError(forCaller(statement).c_str(), forCaller(error).c_str());
}

int32_t IBES_CALL beforeInCodePage(const char* statement, const char* text)
{
    return tCaller->onBefore(forCaller(statement).c_str(), forCaller(text).c_str());
}

int32_t IBES_CALL afterInCodePage(const char* statement, int32_t success)
{
    return tCaller->onAfter(forCaller(statement).c_str(), success);
}

int32_t IBES_CALL progressInCodePage(const char* message)
{
    return tCaller->onProgress(forCaller(message).c_str());
}

} // namespace

std::wstring wideFromUtf8(std::string_view utf8)
{
    return wide(CP_UTF8, utf8);
}

std::string utf8FromWide(std::wstring_view text)
{
    return narrow(CP_UTF8, 0, text, nullptr);
}

std::string fromSystemText(std::string_view text)
{
    if (systemIsUtf8())
        return std::string(text);
    return utf8FromWide(wide(CP_ACP, text));
}

std::string toSystemText(std::string_view utf8)
{
    if (systemIsUtf8())
        return std::string(utf8);
    const std::wstring text = wideFromUtf8(utf8);
    std::string out;
    if (exactly(text, out))
        return out;
    out.clear();
    for (size_t i = 0; i < text.size();) {
        const size_t n =
            IS_HIGH_SURROGATE(text[i]) && i + 1 < text.size() && IS_LOW_SURROGATE(text[i + 1]) ? 2 : 1;
        out += oneCharacter(std::wstring_view(text).substr(i, n));
        i += n;
    }
    return out;
}

SystemTextCallbacks::SystemTextCallbacks(const Callbacks& caller) : caller_(caller), outer_(tCaller)
{
    // A null callback stays null, so the engine still sees "go on" and the functions above can
    // call through tCaller without a check.
    engine_.onError = caller.onError ? errorInCodePage : nullptr;
    engine_.onBefore = caller.onBefore ? beforeInCodePage : nullptr;
    engine_.onAfter = caller.onAfter ? afterInCodePage : nullptr;
    engine_.onProgress = caller.onProgress ? progressInCodePage : nullptr;
    tCaller = &caller_;
}

SystemTextCallbacks::~SystemTextCallbacks()
{
    tCaller = outer_;
}

} // namespace qen::script
