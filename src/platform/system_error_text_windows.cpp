#include "platform/system_error_text.h"

#include "platform/wide_text.h"

#include <windows.h>

namespace qen::platform {

std::string systemText(const std::error_code& error)
{
    if (!error)
        return "lỗi không rõ";
    if (error.category() != std::system_category())
        return error.message();
    wchar_t* text = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the call store a pointer through this argument, hence
    // the cast and the LocalFree() below. Inserts such as %1 stay as they are, since no arguments
    // are passed for them.
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                         | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, static_cast<DWORD>(error.value()), 0,
                                     reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (n == 0 || text == nullptr)
        return "Windows error " + std::to_string(error.value());
    std::wstring words(text, n);
    ::LocalFree(text);
    // One line, without the closing full stop: a path or more text follows in our messages.
    while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' '
                              || words.back() == L'.'))
        words.pop_back();
    return utf8Text(words);
}

std::error_code lastSystemError()
{
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

bool meansMissing(const std::error_code& error)
{
    if (error.category() == std::system_category())
        return error.value() == ERROR_FILE_NOT_FOUND || error.value() == ERROR_PATH_NOT_FOUND;
    return error == std::errc::no_such_file_or_directory;
}

bool meansHeldByAnother(const std::error_code& error)
{
    return error.category() == std::system_category()
        && (error.value() == ERROR_SHARING_VIOLATION || error.value() == ERROR_LOCK_VIOLATION);
}

bool mayBeHeldByAnother(const std::error_code& error)
{
    return meansHeldByAnother(error)
        || (error.category() == std::system_category() && error.value() == ERROR_ACCESS_DENIED);
}

} // namespace qen::platform
