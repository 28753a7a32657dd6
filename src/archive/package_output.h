#pragma once

#include "errors.h"

#include <QString>

#include <ioapi.h>

namespace qen {

// The package file open for writing, handed to minizip as its output stream.
// Our own stream over a plain descriptor, rather than minizip's stdio one, so a
// failed write keeps its errno for the message and no stdio buffer can hide a
// failure until close.
class PackageOutput {
public:
    explicit PackageOutput(const QString& path); // created or emptied; throws
    ~PackageOutput();
    PackageOutput(const PackageOutput&) = delete;
    PackageOutput& operator=(const PackageOutput&) = delete;

    void write(const void* data, size_t size); // throws
    zlib_filefunc64_def* functions() { return &functions_; }

    // The error of the last failed operation, with the path and the system text.
    Error failure() const;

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

    QString path_;
    int fd_ = -1;
    int lastError_ = 0;
    zlib_filefunc64_def functions_ {};
};

} // namespace qen
