#include "platform/unique_handle.h"

#include <windows.h>

namespace qen::platform {

namespace {

UniqueHandle::Native orNone(UniqueHandle::Native native)
{
    return native == 0 ? UniqueHandle::kNone : native;
}

} // namespace

UniqueHandle::UniqueHandle(Native native) : native_(orNone(native)) {}

void UniqueHandle::reset(Native native)
{
    if (native_ != kNone)
        ::CloseHandle(reinterpret_cast<HANDLE>(native_));
    native_ = orNone(native);
}

} // namespace qen::platform
