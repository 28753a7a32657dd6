/*
 * Reads one file through a single open handle and turns the platform's error codes into
 * PackageFailure. Size and modification time are taken once, on opening, and are not refreshed by
 * later reads or a rewind.
 */
#include "archive_core/source_file.h"

#include "archive_core/package_failure.h"
#include "platform/system_error_text.h"

namespace qen {

namespace {

[[noreturn]] void throwReadFailure(const std::string& path, const std::error_code& error)
{
    throw PackageFailure("Không đọc được file: " + path + ": " + platform::systemText(error));
}

} // namespace

SourceFile::SourceFile(const std::string& path)
    : path_(path)
{
    if (const std::error_code error = file_.open(path_, platform::File::Mode::Read))
        throwReadFailure(path_, error);
    platform::FileStatus status;
    if (const std::error_code error = file_.status(status))
        throwReadFailure(path_, error);
    // Opening can succeed on something other than a regular file, such as a directory on POSIX.
    // There is no system error to quote then.
    if (!status.regular)
        throw PackageFailure("Không phải là file: " + path_);
    size_ = status.size;
    modified_ = status.modified;
    file_.adviseSequential();
}

size_t SourceFile::read(unsigned char* buffer, size_t capacity)
{
    size_t got = 0;
    if (const std::error_code error = file_.read(buffer, capacity, got))
        throwReadFailure(path_, error);
    return got;
}

void SourceFile::rewind()
{
    if (const std::error_code error = file_.seek(0, platform::File::Origin::Begin))
        throwReadFailure(path_, error);
}

void SourceFile::check(const std::string& path)
{
    SourceFile probe(path);
}

} // namespace qen
