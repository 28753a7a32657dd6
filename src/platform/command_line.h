#pragma once

#include <string>
#include <vector>

namespace qen::platform {

// The program's arguments in UTF-8, the program's name first: argv as it is on
// POSIX; on Windows the UTF-16 command line (argv there is in the ANSI code
// page, which loses letters), and the console set to show UTF-8 output.
std::vector<std::string> commandLine(int argc, char** argv);

} // namespace qen::platform
