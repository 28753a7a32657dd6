#include "archive_core/package_output.h"

#include "platform/file_system.h"
#include "platform/system_error_text.h"

namespace qen {

namespace {

std::string writeFailureText(const std::string& path, const std::error_code& error)
{
    return "Không ghi được file nén: " + path + ": " + platform::systemText(error);
}

} // namespace

PackageOutput::PackageOutput(const std::string& path)
    : path_(path)
{
    if (const std::error_code error = file_.open(path_, platform::File::Mode::Truncate))
        throw PackageFailure(writeFailureText(path_, error));

    functions_.zopen64_file = &PackageOutput::openCallback;
    functions_.zread_file = &PackageOutput::readCallback;
    functions_.zwrite_file = &PackageOutput::writeCallback;
    functions_.zclose_file = &PackageOutput::closeCallback;
}

bool PackageOutput::writeAll(const void* data, size_t size)
{
    if (const std::error_code error = file_.write(data, size)) {
        lastError_ = error;
        return false;
    }
    return true;
}

void PackageOutput::write(const void* data, size_t size)
{
    if (!writeAll(data, size))
        throw failure();
}

PackageFailure PackageOutput::failure() const
{
    return PackageFailure(writeFailureText(path_, lastError_));
}

void PackageOutput::finish()
{
    if (const std::error_code error = file_.close()) {
        lastError_ = error;
        throw failure();
    }
}

void PackageOutput::discard() noexcept
{
    if (file_.isOpen()) {
        const bool emptied = !file_.truncate(0);
        file_.close();
        if (emptied)
            return;
    }
    // Closed already, or it would not shrink: a missing package is still better
    // than a broken one that looks finished.
    platform::File again;
    if (!again.open(path_, platform::File::Mode::Existing))
        again.close();
    else
        platform::removeFile(path_);
}

// The file is already open; minizip's "open" only hands it over.
voidpf PackageOutput::openCallback(voidpf opaque, const void*, int)
{
    return opaque;
}

uLong PackageOutput::writeCallback(voidpf opaque, voidpf, const void* buf, uLong size)
{
    return self<PackageOutput>(opaque).writeAll(buf, size) ? size : 0;
}

// minizip reads back only when appending, which we never do.
uLong PackageOutput::readCallback(voidpf opaque, voidpf, void*, uLong)
{
    self<PackageOutput>(opaque).lastError_ = std::make_error_code(std::errc::bad_file_descriptor);
    return 0;
}

// The file is ours to close, after minizip is done with it.
int PackageOutput::closeCallback(voidpf, voidpf)
{
    return 0;
}

} // namespace qen
