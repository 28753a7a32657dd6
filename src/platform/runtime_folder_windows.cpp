#include "platform/runtime_folder.h"

namespace qen::platform {

// The toolkit keeps its runtime files in the user's profile on Windows, and
// the engine its lock files in its own places: nothing to provide.
std::string privateRuntimeFolder(std::error_code& error)
{
    error.clear();
    return {};
}

} // namespace qen::platform
