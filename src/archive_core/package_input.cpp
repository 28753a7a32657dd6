/*
 * Adds the open, read, write and close callbacks that let minizip read a package through a
 * platform file. Failures to open or read are kept in lastError_, as minizip's return values
 * cannot carry them.
 */
#include "archive_core/package_input.h"

namespace qen {

PackageInput::PackageInput()
{
    functions_.zopen64_file = &PackageInput::openCallback;
    functions_.zread_file = &PackageInput::readCallback;
    functions_.zwrite_file = &PackageInput::writeCallback;
    functions_.zclose_file = &PackageInput::closeCallback;
}

voidpf PackageInput::openCallback(voidpf opaque, const void* filename, int)
{
    PackageInput& in = self<PackageInput>(opaque);
    if (filename == nullptr)
        return nullptr;
    if (const std::error_code error = in.file_.open(static_cast<const char*>(filename), platform::File::Mode::Read)) {
        in.lastError_ = error;
        return nullptr;
    }
    // The stream handle only has to be non-null, since the callbacks work from opaque and ignore
    // it.
    return opaque;
}

uLong PackageInput::readCallback(voidpf opaque, voidpf, void* buf, uLong size)
{
    PackageInput& in = self<PackageInput>(opaque);
    size_t got = 0;
    if (const std::error_code error = in.file_.read(buf, size, got)) {
        in.lastError_ = error;
        return 0;
    }
    return static_cast<uLong>(got);
}

uLong PackageInput::writeCallback(voidpf, voidpf, const void*, uLong)
{
    // Input is read-only: zero bytes written tells minizip that the write failed.
    return 0;
}

int PackageInput::closeCallback(voidpf opaque, voidpf)
{
    return self<PackageInput>(opaque).file_.close() ? -1 : 0;
}

} // namespace qen
