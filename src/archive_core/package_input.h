#pragma once

#include "file.h"

#include <ioapi.h>

#include <string>

namespace qen {

// A package open for reading, handed to minizip's reader as its input stream:
// the platform's file rather than minizip's stdio one, so Windows reads in
// binary mode, with 64-bit offsets and by the UTF-8 name. Opened by minizip
// through unzOpen2_64(path, functions()); closed with unzClose.
class PackageInput {
public:
    PackageInput();
    PackageInput(const PackageInput&) = delete;
    PackageInput& operator=(const PackageInput&) = delete;

    zlib_filefunc64_def* functions() { return &functions_; }

private:
    static voidpf openCallback(voidpf opaque, const void* filename, int mode);
    static uLong readCallback(voidpf opaque, voidpf stream, void* buf, uLong size);
    static uLong writeCallback(voidpf opaque, voidpf stream, const void* buf, uLong size);
    static ZPOS64_T tellCallback(voidpf opaque, voidpf stream);
    static long seekCallback(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin);
    static int closeCallback(voidpf opaque, voidpf stream);
    static int errorCallback(voidpf opaque, voidpf stream);

    platform::File file_;
    int lastError_ = 0;
    zlib_filefunc64_def functions_ {};
};

} // namespace qen
