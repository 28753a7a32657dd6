#pragma once

#include "archive_core/minizip_file.h"
#include "archive_core/package_failure.h"

#include <ioapi.h>

#include <string>
#include <system_error>

namespace qen {

// The package file open for writing, handed to minizip as its output stream.
// Our own stream over the platform's file, rather than minizip's stdio one, so a
// failed write keeps its error for the message, no stdio buffer can hide a
// failure until close, and Windows gets binary mode, 64-bit offsets and
// UTF-8 names.
class PackageOutput final : public MinizipFile {
public:
    explicit PackageOutput(const std::string& path); // created or emptied; throws

    void write(const void* data, size_t size); // throws

    // The error of the last failed operation, with the path and the system text.
    PackageFailure failure() const;

    void finish();           // closes, reporting a failed close; throws
    void discard() noexcept; // back to zero bytes, so no half archive is left

private:
    static uLong writeCallback(voidpf opaque, voidpf stream, const void* buf, uLong size);
    static uLong readCallback(voidpf opaque, voidpf stream, void* buf, uLong size);
    static voidpf openCallback(voidpf opaque, const void* filename, int mode);
    static int closeCallback(voidpf opaque, voidpf stream);

    bool writeAll(const void* data, size_t size);

    std::string path_;
};

} // namespace qen
