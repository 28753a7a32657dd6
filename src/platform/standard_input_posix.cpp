#include "platform/standard_input.h"

#include <fcntl.h>
#include <unistd.h>

namespace qen::platform {

void detachStandardInput()
{
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devNull >= 0) {
        ::dup2(devNull, STDIN_FILENO);
        ::close(devNull);
    }
}

} // namespace qen::platform
