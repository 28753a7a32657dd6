/*
 * Answers minizip's tell, seek and error callbacks from one platform file. Each finds its object
 * through the opaque pointer set in the constructor, which is why the object must not be copied or
 * moved.
 */
#include "archive_core/minizip_file.h"

#include <cstdint>

namespace qen {

MinizipFile::MinizipFile()
{
    functions_.ztell64_file = &MinizipFile::tellCallback;
    functions_.zseek64_file = &MinizipFile::seekCallback;
    functions_.zerror_file = &MinizipFile::errorCallback;
    functions_.opaque = this;
}

ZPOS64_T MinizipFile::tellCallback(voidpf opaque, voidpf)
{
    MinizipFile& f = self<MinizipFile>(opaque);
    std::uint64_t position = 0;
    // Seeking by 0 from the current position moves nothing and yields the position.
    if (const std::error_code error = f.file_.seek(0, platform::File::Origin::Current, &position)) {
        f.lastError_ = error;
        return static_cast<ZPOS64_T>(-1);
    }
    return static_cast<ZPOS64_T>(position);
}

long MinizipFile::seekCallback(voidpf opaque, voidpf, ZPOS64_T offset, int origin)
{
    MinizipFile& f = self<MinizipFile>(opaque);
    platform::File::Origin from = platform::File::Origin::Begin;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        from = platform::File::Origin::Current;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        from = platform::File::Origin::End;
    if (const std::error_code error = f.file_.seek(static_cast<std::int64_t>(offset), from)) {
        f.lastError_ = error;
        return -1;
    }
    return 0;
}

int MinizipFile::errorCallback(voidpf opaque, voidpf)
{
    // Reports the last failure kept; a later call that succeeds does not clear it.
    return self<MinizipFile>(opaque).lastError_.value();
}

} // namespace qen
