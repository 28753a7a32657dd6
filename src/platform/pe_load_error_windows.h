#pragma once

#include <windows.h>

#include <string>

namespace qen::platform::pe {

// Why an image could not be loaded from memory: the Windows error that the
// system's own loader gives for the same fault, and our words on what was
// wrong, in UTF-8. Thrown inside the loader; library_windows.cpp turns it
// into the seam's error code and text.
struct LoadError {
    DWORD code;
    std::string detail;
};

[[noreturn]] inline void fail(DWORD code, std::string detail)
{
    throw LoadError {code, std::move(detail)};
}

// A malformed or unsuitable image: what LoadLibrary calls ERROR_BAD_EXE_FORMAT.
[[noreturn]] inline void malformed(std::string detail)
{
    fail(ERROR_BAD_EXE_FORMAT, std::move(detail));
}

} // namespace qen::platform::pe
