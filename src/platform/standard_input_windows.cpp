#include "platform/standard_input.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace qen::platform {

void detachStandardInput()
{
    const HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     0, nullptr);
    if (nul == INVALID_HANDLE_VALUE)
        return;
    ::SetStdHandle(STD_INPUT_HANDLE, nul);
    // The C runtime's descriptor 0 too, which the engine's tools read.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(nul), _O_RDONLY | _O_BINARY);
    if (fd >= 0 && fd != 0) {
        ::_dup2(fd, 0);
        ::_close(fd); // closes nul; the standard handle is descriptor 0's own now
        ::SetStdHandle(STD_INPUT_HANDLE, reinterpret_cast<HANDLE>(::_get_osfhandle(0)));
    }
}

} // namespace qen::platform
