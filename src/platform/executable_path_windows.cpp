#include "platform/executable_path.h"

#include "platform/wide_text.h"

#include <windows.h>

namespace qen::platform {

std::string executablePath()
{
    // A long path does not fit MAX_PATH: grow until the name is not cut.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return utf8Text(buffer);
        }
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace qen::platform
