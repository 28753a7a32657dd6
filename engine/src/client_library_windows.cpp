/*
 * Loads libraries through the wide-character Windows calls, widening the UTF-8 name first. A full
 * path and a bare name are searched for differently, and a failed load is reported with the
 * system's own message and the error code.
 */
#include "client_library_loader.h"

#include "code_page_text.h"

#include <windows.h>

namespace qen::script::loader {

namespace {

// "C:\fb\x.dll", "C:/x.dll" and "\\server\x.dll" pass; "C:x.dll" and "fb\x.dll" do not.
// LOAD_WITH_ALTERED_SEARCH_PATH has undefined behaviour on a relative path, so those must go to
// LoadLibraryW.
bool isAbsolutePath(const std::wstring& name)
{
    const bool drive = name.size() >= 3 && name[1] == L':' && (name[2] == L'\\' || name[2] == L'/');
    const bool share = name.size() >= 2 && (name[0] == L'\\' || name[0] == L'/') &&
                       (name[1] == L'\\' || name[1] == L'/');
    return drive || share;
}

// The system's own text for an error code, without its line end and full stop.
std::string systemMessage(DWORD code)
{
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // through the cast pointer, so LocalFree must give it back.
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer)
        ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                             text.back() == L'.'))
        text.pop_back();
    const std::string codeText = "mã lỗi " + std::to_string(code);
    return text.empty() ? codeText : utf8FromWide(text) + " (" + codeText + ")";
}

} // namespace

Handle open(const std::string& name, std::string& why)
{
    const std::wstring wideName = wideFromUtf8(name);
    // Loaded by path, a library finds the libraries it needs beside itself, as Firebird's kit expects.
    HMODULE module = isAbsolutePath(wideName)
                         ? ::LoadLibraryExW(wideName.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                         : ::LoadLibraryW(wideName.c_str());
    // The code is read right after the failed load, before another system call can replace it.
    if (!module)
        why = systemMessage(::GetLastError());
    return module;
}

void* symbol(Handle library, const char* name)
{
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

void close(Handle library)
{
    ::FreeLibrary(static_cast<HMODULE>(library));
}

} // namespace qen::script::loader
