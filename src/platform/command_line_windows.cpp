/*
 * Ignores the arguments main was given and lets the system split the UTF-16 command line, then
 * converts it word by word.
 */
#include "platform/command_line.h"

#include "platform/wide_text.h"

#include <windows.h>

#include <shellapi.h>

namespace qen::platform {

std::vector<std::string> commandLine(int, char**)
{
    ::SetConsoleOutputCP(CP_UTF8);
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    // A failed split gives an empty list, without even the program's name.
    if (words == nullptr)
        return arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(utf8Text(words[i]));
    ::LocalFree(words);
    return arguments;
}

} // namespace qen::platform
