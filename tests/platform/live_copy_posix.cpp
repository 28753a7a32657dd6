/*
 * Takes an exclusive flock through a descriptor kept in handle_; closing the descriptor lets the
 * lock go.
 */
#include "live_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qen::test {

LiveCopy::LiveCopy(const std::string& path)
    : handle_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
{
    if (handle_ >= 0 && ::flock(static_cast<int>(handle_), LOCK_EX) != 0) {
        ::close(static_cast<int>(handle_));
        // Makes held() false, so the destructor does not close the descriptor again.
        handle_ = -1;
    }
}

LiveCopy::~LiveCopy()
{
    if (held())
        ::close(static_cast<int>(handle_));
}

bool LiveCopy::held() const
{
    return handle_ >= 0;
}

} // namespace qen::test
