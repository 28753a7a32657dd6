#include "platform/flush_observer.h"

namespace qen::platform {

namespace {

FlushObserver& observer()
{
    static FlushObserver o;
    return o;
}

} // namespace

void setFlushObserver(FlushObserver o)
{
    observer() = std::move(o);
}

void notifyFlushed(Flushed what, const std::string& path)
{
    // An empty std::function would throw when called.
    if (observer())
        observer()(what, path);
}

} // namespace qen::platform
