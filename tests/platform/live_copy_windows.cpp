/*
 * Opens the file with a sharing mode that refuses deletion and keeps the handle until the
 * destructor closes it.
 */
#include "live_copy.h"

#include <windows.h>

#include <vector>

namespace qen::test {

LiveCopy::LiveCopy(const std::string& path)
{
    // UTF-16 never takes more units than UTF-8 takes bytes, so this size, with one for the
    // terminator, is enough.
    std::vector<wchar_t> wide(path.size() + 1);
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    const HANDLE h = n > 0 ? ::CreateFileW(wide.data(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr)
                           : INVALID_HANDLE_VALUE;
    handle_ = reinterpret_cast<std::intptr_t>(h);
}

LiveCopy::~LiveCopy()
{
    if (held())
        ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool LiveCopy::held() const
{
    return reinterpret_cast<HANDLE>(handle_) != INVALID_HANDLE_VALUE;
}

} // namespace qen::test
