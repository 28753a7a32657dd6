#pragma once

// Texts cross the library's boundary, and reach Firebird, in the system's
// code page; the engine holds them in UTF-8. On Linux the two are the same and
// nothing is converted; on Windows the system's code page is the ANSI one.

#include <string>

#if !defined(_WIN32)

namespace qen::script {

// File names and other texts for Firebird, and Firebird's texts for the engine.
inline const std::string& forFirebird(const std::string& utf8)
{
    return utf8;
}
inline std::string fromFirebird(std::string text)
{
    return text;
}

} // namespace qen::script

#else

#include "callbacks.h"

#include <string_view>

namespace qen::script {

std::wstring wideFromUtf8(std::string_view utf8);
std::string utf8FromWide(std::wstring_view wide);

// The caller's text (ANSI code page) as the engine holds it. Bytes that the
// code page maps come back from toSystemText unchanged, so a file name reaches
// Firebird exactly as the caller wrote it.
std::string fromSystemText(std::string_view text);

// A text of the engine for the caller. A letter the code page lacks is written
// as a letter it has plus combining marks where it holds those (the way
// Vietnamese is written in code page 1258: "ộ" as "ô" and a dot below);
// anything else gets the system's standard conversion.
std::string toSystemText(std::string_view utf8);

// For one run of an entry point on this thread: callbacks for the engine that
// hand the caller's own callbacks their texts in the code page. A callback
// that starts another run gets its own, and the outer ones come back after it.
class SystemTextCallbacks {
public:
    explicit SystemTextCallbacks(const Callbacks& caller);
    ~SystemTextCallbacks();
    SystemTextCallbacks(const SystemTextCallbacks&) = delete;
    SystemTextCallbacks& operator=(const SystemTextCallbacks&) = delete;

    const Callbacks& forEngine() const { return engine_; }

private:
    Callbacks caller_;
    Callbacks engine_;
    const Callbacks* outer_;
};

// Firebird reads file names in the ANSI code page and writes its messages in it.
inline std::string forFirebird(const std::string& utf8)
{
    return toSystemText(utf8);
}
inline std::string fromFirebird(const std::string& text)
{
    return fromSystemText(text);
}

} // namespace qen::script

#endif
