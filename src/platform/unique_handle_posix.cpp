#include "platform/unique_handle.h"

#include <unistd.h>

namespace qen::platform {

UniqueHandle::UniqueHandle(Native native) : native_(native < 0 ? kNone : native) {}

void UniqueHandle::reset(Native native)
{
    if (native_ != kNone)
        ::close(static_cast<int>(native_));
    native_ = native < 0 ? kNone : native;
}

} // namespace qen::platform
