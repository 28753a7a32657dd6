/*
 * Copies the pointers from argv up to argc, leaving out the null that ends them.
 */
#include "platform/command_line.h"

namespace qen::platform {

std::vector<std::string> commandLine(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

} // namespace qen::platform
