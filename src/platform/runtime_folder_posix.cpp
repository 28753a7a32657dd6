#include "platform/runtime_folder.h"

#include "platform/private_folder.h"

#include <cstdlib>

#include <unistd.h>

namespace qen::platform {

std::string privateRuntimeFolder(std::error_code& error)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/qen10lic-runtime-" + std::to_string(::getuid());
    // Made now or earlier, by us or by someone who got there first: only a
    // folder of ours, closed to everyone else, will do.
    error = usePrivateFolder(folder);
    return error ? std::string() : folder;
}

} // namespace qen::platform
