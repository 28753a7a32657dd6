#pragma once

#include "archive_core/minizip_file.h"

namespace qen {

// A package open for reading, handed to minizip's reader as its input stream:
// the platform's file rather than minizip's stdio one, so Windows reads in
// binary mode, with 64-bit offsets and by the UTF-8 name. Opened by minizip
// through unzOpen2_64(path, functions()); closed with unzClose.
class PackageInput final : public MinizipFile {
public:
    PackageInput();

private:
    static voidpf openCallback(voidpf opaque, const void* filename, int mode);
    static uLong readCallback(voidpf opaque, voidpf stream, void* buf, uLong size);
    static uLong writeCallback(voidpf opaque, voidpf stream, const void* buf, uLong size);
    static int closeCallback(voidpf opaque, voidpf stream);
};

} // namespace qen
