#include "package_input.h"

namespace qen {

PackageInput::PackageInput()
{
    functions_.zopen64_file = &PackageInput::openCallback;
    functions_.zread_file = &PackageInput::readCallback;
    functions_.zwrite_file = &PackageInput::writeCallback;
    functions_.ztell64_file = &PackageInput::tellCallback;
    functions_.zseek64_file = &PackageInput::seekCallback;
    functions_.zclose_file = &PackageInput::closeCallback;
    functions_.zerror_file = &PackageInput::errorCallback;
    functions_.opaque = this;
}

voidpf PackageInput::openCallback(voidpf opaque, const void* filename, int)
{
    auto* self = static_cast<PackageInput*>(opaque);
    if (filename == nullptr || self->file_.open(static_cast<const char*>(filename), platform::File::Mode::Read))
        return nullptr;
    return self;
}

uLong PackageInput::readCallback(voidpf opaque, voidpf, void* buf, uLong size)
{
    auto* self = static_cast<PackageInput*>(opaque);
    size_t got = 0;
    if (const std::error_code error = self->file_.read(buf, size, got)) {
        self->lastError_ = error.value();
        return 0;
    }
    return static_cast<uLong>(got);
}

uLong PackageInput::writeCallback(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T PackageInput::tellCallback(voidpf opaque, voidpf)
{
    auto* self = static_cast<PackageInput*>(opaque);
    std::uint64_t position = 0;
    if (const std::error_code error = self->file_.seek(0, platform::File::Origin::Current, &position)) {
        self->lastError_ = error.value();
        return static_cast<ZPOS64_T>(-1);
    }
    return static_cast<ZPOS64_T>(position);
}

long PackageInput::seekCallback(voidpf opaque, voidpf, ZPOS64_T offset, int origin)
{
    auto* self = static_cast<PackageInput*>(opaque);
    platform::File::Origin from = platform::File::Origin::Begin;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        from = platform::File::Origin::Current;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        from = platform::File::Origin::End;
    if (const std::error_code error = self->file_.seek(static_cast<std::int64_t>(offset), from)) {
        self->lastError_ = error.value();
        return -1;
    }
    return 0;
}

int PackageInput::closeCallback(voidpf opaque, voidpf)
{
    return static_cast<PackageInput*>(opaque)->file_.close() ? -1 : 0;
}

int PackageInput::errorCallback(voidpf opaque, voidpf)
{
    return static_cast<PackageInput*>(opaque)->lastError_;
}

} // namespace qen
