#pragma once

#include "file.h"
#include "package_failure.h"

#include <ioapi.h>

#include <string>
#include <system_error>

namespace qen {

// The package file open for writing, handed to minizip as its output stream.
// Our own stream over the platform's file, rather than minizip's stdio one, so a
// failed write keeps its error for the message, no stdio buffer can hide a
// failure until close, and Windows gets binary mode, 64-bit offsets and
// UTF-8 names.
class PackageOutput {
public:
    explicit PackageOutput(const std::string& path); // created or emptied; throws
    PackageOutput(const PackageOutput&) = delete;
    PackageOutput& operator=(const PackageOutput&) = delete;

    void write(const void* data, size_t size); // throws
    zlib_filefunc64_def* functions() { return &functions_; }

    // The error of the last failed operation, with the path and the system text.
    PackageFailure failure() const;

    void finish();           // closes, reporting a failed close; throws
    void discard() noexcept; // back to zero bytes, so no half archive is left

private:
    static uLong writeCallback(voidpf opaque, voidpf stream, const void* buf, uLong size);
    static uLong readCallback(voidpf opaque, voidpf stream, void* buf, uLong size);
    static ZPOS64_T tellCallback(voidpf opaque, voidpf stream);
    static long seekCallback(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin);
    static voidpf openCallback(voidpf opaque, const void* filename, int mode);
    static int closeCallback(voidpf opaque, voidpf stream);
    static int errorCallback(voidpf opaque, voidpf stream);

    bool writeAll(const void* data, size_t size);

    std::string path_;
    platform::File file_;
    std::error_code lastError_;
    zlib_filefunc64_def functions_ {};
};

} // namespace qen
