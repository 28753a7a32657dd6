/*
 * Checks a package in two passes and throws PackageFailure at the first mismatch. Minizip first
 * walks the end record, the central directory and the entry's local header, which yields the
 * offsets of the data and of the directory. A plain read of the same path then fetches the raw
 * local header, found by counting back from the data, and compares its signature and name. System
 * errors from opening or from that raw read are worded as unreadable, not as broken.
 */
#include "archive_core/package_layout.h"

#include "platform/file.h"
#include "archive_core/package_failure.h"
#include "archive_core/package_input.h"
#include "platform/system_error_text.h"

#include <unzip.h>
#include <zlib.h>

#include <memory>

namespace qen {

namespace {

constexpr unsigned long kEncryptedFlag = 0x0001;
constexpr int kLocalHeaderBytes = 30; // before the name

[[noreturn]] void broken(const std::string& packagePath, const std::string& why)
{
    throw PackageFailure("File nén " + packagePath + " bị hỏng: " + why);
}

// A file the system cannot read is not a broken package: say what the system said.
[[noreturn]] void unreadable(const std::string& packagePath, const std::error_code& error)
{
    throw PackageFailure("Không đọc được file " + packagePath + ": " + platform::systemText(error));
}

} // namespace

void checkPackageLayout(const std::string& packagePath, const std::string& entryName)
{
    // Declared before the handle so that it is destroyed after it: unzClose still calls this
    // stream's callbacks.
    PackageInput input;
    std::unique_ptr<void, int (*)(unzFile)> zip(unzOpen2_64(packagePath.c_str(), input.functions()), unzClose);
    // A null handle alone does not tell a file the system refused from bytes that are no ZIP, so
    // the kept error is looked at first.
    if (!zip && input.lastError())
        unreadable(packagePath, input.lastError());
    if (!zip)
        broken(packagePath, "không đọc được như một file ZIP");

    unz_global_info64 global {};
    if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK || global.number_entry != 1)
        broken(packagePath, "phải có đúng một mục");
    if (unzGoToFirstFile(zip.get()) != UNZ_OK)
        broken(packagePath, "không đọc được mục đầu tiên");
    // Where the central directory begins, as the end record gives it.
    const ZPOS64_T directory = unzGetOffset64(zip.get());

    // One byte is held back, so the name stays terminated even when minizip fills the buffer; a
    // longer name comes back cut at 511 bytes.
    char name[512] = {};
    unz_file_info64 entry {};
    if (unzGetCurrentFileInfo64(zip.get(), &entry, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
        broken(packagePath, "không đọc được tên mục");
    if (std::string(name) != entryName)
        broken(packagePath, "mục mang tên " + std::string(name) + " thay vì " + entryName);
    const bool stored = entry.compression_method == 0;
    // Stored data is a plain copy, so both sizes must agree; the CRC-32 of no bytes is 0, so an
    // empty entry may carry no other.
    if ((!stored && entry.compression_method != Z_DEFLATED) || (entry.flag & kEncryptedFlag) != 0
        || (stored && entry.compressed_size != entry.uncompressed_size)
        || (entry.uncompressed_size == 0 && entry.crc != 0))
        broken(packagePath, "mục " + entryName + " có cách nén hoặc kích thước không hợp lệ");

    // Opening the entry compares its local header with the central directory.
    if (unzOpenCurrentFile(zip.get()) != UNZ_OK)
        broken(packagePath, "không mở được mục " + entryName);
    // This and the extra field's length can be had only while the entry is open; the null buffer
    // asks for the length alone.
    const ZPOS64_T data = unzGetCurrentFileZStreamPos64(zip.get());
    const int localExtra = unzGetLocalExtrafield(zip.get(), nullptr, 0);
    unzCloseCurrentFile(zip.get());
    if (data == 0 || localExtra < 0 || data + entry.compressed_size != directory)
        broken(packagePath, "dữ liệu của mục " + entryName + " không nằm đúng chỗ");

    // Minizip compares the name's length only; readers that take the name from
    // the local header must find the same one.
    const std::string nameBytes(name);
    // Distance from the header's first byte to the data. With data at 61, a 7-byte name and 20
    // extra bytes it is 57, so the header starts at 4.
    const ZPOS64_T before = kLocalHeaderBytes + ZPOS64_T(nameBytes.size()) + ZPOS64_T(localExtra);
    std::string local(kLocalHeaderBytes + nameBytes.size(), '\0');
    size_t got = 0;
    platform::File file;
    if (const std::error_code error = file.open(packagePath, platform::File::Mode::Read))
        unreadable(packagePath, error);
    bool read = false;
    // The offsets are unsigned: without this test a data position that is too small would wrap
    // round to a huge one.
    if (data >= before) {
        if (const std::error_code error =
                file.seek(static_cast<std::int64_t>(data - before), platform::File::Origin::Begin))
            unreadable(packagePath, error);
        if (const std::error_code error = file.read(local.data(), local.size(), got))
            unreadable(packagePath, error);
        read = true;
    }
    // A skipped or short read leaves fewer bytes than expected, which the size test below reports
    // as a broken package.
    local.resize(read ? got : 0);
    if (local.size() != kLocalHeaderBytes + nameBytes.size() || local.compare(0, 4, std::string("PK\x03\x04", 4)) != 0
        || local.compare(kLocalHeaderBytes, std::string::npos, nameBytes) != 0)
        broken(packagePath, "đầu mục " + entryName + " không khớp với danh mục của file");
}

} // namespace qen
