#pragma once

#include "platform/file.h"

#include <ioapi.h>

#include <system_error>

namespace qen {

// minizip's stream over one of the platform's files: what the package's input
// and output answer alike (tell, seek, the last error). The one deriving fills
// in open, read, write and close, and finds itself from minizip's opaque
// pointer through self().
class MinizipFile {
public:
    MinizipFile(const MinizipFile&) = delete;
    MinizipFile& operator=(const MinizipFile&) = delete;

    zlib_filefunc64_def* functions() { return &functions_; }
    // The system's error of the last call that failed; none when minizip
    // gave up on what it read.
    const std::error_code& lastError() const { return lastError_; }

protected:
    MinizipFile();
    ~MinizipFile() = default;

    template <typename Derived>
    static Derived& self(voidpf opaque)
    {
        return static_cast<Derived&>(*static_cast<MinizipFile*>(opaque));
    }

    platform::File file_;
    std::error_code lastError_; // a failure, kept for minizip's error callback
    zlib_filefunc64_def functions_ {};

private:
    static ZPOS64_T tellCallback(voidpf opaque, voidpf stream);
    static long seekCallback(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin);
    static int errorCallback(voidpf opaque, voidpf stream);
};

} // namespace qen
