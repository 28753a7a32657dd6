/*
 * Writes one file as a ZIP entry through minizip's raw mode, where the data arrives ready-made and
 * the size and CRC are supplied at closing. The source is rewound, the entry opened, the data
 * passed on in pieces, and the entry closed with totals counted from the bytes really read. Stored
 * data is read and summed here; deflated data and its totals come from ParallelDeflater. Each
 * minizip result goes through one check that turns an error into an exception.
 */
#include "archive_core/entry_writer.h"

#include "archive_core/deflate_settings.h"
#include "platform/local_time.h"
#include "archive_core/package_failure.h"
#include "archive_core/package_output.h"
#include "archive_core/parallel_deflater.h"
#include "archive_core/source_file.h"

#include <zlib.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace qen {

namespace {

constexpr unsigned long kUtf8NameFlag = 0x0800;
constexpr unsigned long kVersionMadeBy = 20; // MS-DOS host, version 2.0: what Windows readers expect
constexpr unsigned long kVersionMadeByZip64 = 45;

// Minizip refuses to close an entry past 4 GiB unless its local header made room
// for Zip64 sizes up front; give that room with a margin for deflate's worst case.
bool needsZip64(std::uint64_t size)
{
    // A 4000 MiB file gives about 4017 MiB and stays plain; one of 4080 MiB gives about 4097 MiB,
    // past the 4096 MiB limit, and gets Zip64.
    return size + size / 256 + (std::uint64_t(1) << 20) >= 0xFFFFFFFFull;
}

// Clamps the time to what a DOS date can hold. Years in tm count from 1900, so 80 is 1980 and 207
// is 2107.
zip_fileinfo entryInfo(std::time_t modified)
{
    zip_fileinfo info {};
    std::tm local = platform::localTime(modified);
    if (local.tm_year < 80) { // DOS dates start in 1980
        local = std::tm {};
        local.tm_year = 80;
        local.tm_mday = 1;
    } else if (local.tm_year > 207) { // and end in 2107: its seven bits would wrap to 1980
        local = std::tm {};
        local.tm_year = 207;
        local.tm_mon = 11;
        local.tm_mday = 31;
        local.tm_hour = 23;
        local.tm_min = 59;
        // DOS times step by two seconds, so 58 is the last one in a minute.
        local.tm_sec = 58;
    }
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    return info;
}

// ZIP_ERRNO means a file callback failed, so the output's own failure says enough; for other codes
// minizip's number is added to the text.
void check(int result, PackageOutput& output)
{
    if (result == ZIP_OK)
        return;
    if (result == ZIP_ERRNO)
        throw output.failure();
    throw PackageFailure(output.failure().text() + " (thư viện nén báo lỗi " + std::to_string(result) + ")");
}

// Stored data goes through in chunks of this size.
constexpr size_t kStoreChunkBytes = size_t(1) << 20;

// With raw set, minizip compresses nothing itself: method and level only shape the headers, and
// the caller must close with zipCloseFileInZipRaw64(). The UTF-8 flag is set only when the name
// has a byte of 0x80 or above.
void openEntry(zipFile zip, PackageOutput& output, const std::string& name, const SourceFile& source, int method,
               int level)
{
    bool ascii = true;
    for (char c : name)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    const bool zip64 = needsZip64(source.size());
    const zip_fileinfo info = entryInfo(source.modified());
    check(zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, level,
                                  /*raw*/ 1, -kDeflateWindowBits, kDeflateMemLevel, Z_DEFAULT_STRATEGY, nullptr, 0,
                                  zip64 ? kVersionMadeByZip64 : kVersionMadeBy, ascii ? 0 : kUtf8NameFlag,
                                  zip64 ? 1 : 0),
          output);
}

// Level 1 is what makes minizip set bits 1 and 2, on a stored entry as well;
// an empty file gets level 0 and so neither bit.
void writeStored(zipFile zip, PackageOutput& output, SourceFile& source, const std::string& entryName,
                 const EntryProgress& progress)
{
    std::vector<unsigned char> buffer(kStoreChunkBytes);
    // Read before the entry is opened, because the level written to its header depends on whether
    // there is any data.
    size_t n = source.read(buffer.data(), buffer.size());
    openEntry(zip, output, entryName, source, 0, n == 0 ? 0 : kDeflateLevel);
    std::uint64_t total = 0;
    uLong crc = crc32(0, nullptr, 0);
    while (n > 0) {
        crc = crc32_z(crc, buffer.data(), n);
        total += n;
        check(zipWriteInFileInZip(zip, buffer.data(), static_cast<unsigned>(n)), output);
        progress(total);
        n = source.read(buffer.data(), buffer.size());
    }
    // Uses the counted total, not source.size(), so the headers agree with the data even if the
    // file changed size meanwhile.
    check(zipCloseFileInZipRaw64(zip, total, crc), output);
}

} // namespace

EntryOutcome writeEntry(zipFile zip, PackageOutput& output, SourceFile& source, const std::string& entryName,
                        EntryMethod method, unsigned threads, const EntryProgress& progress)
{
    // Lets the caller pass the same source again for the stored attempt after DeflateGrew.
    source.rewind();
    if (method == EntryMethod::Store) {
        writeStored(zip, output, source, entryName, progress);
        return EntryOutcome::Written;
    }

    ParallelDeflater deflater(source, threads);
    // Has to be known before opening, since the header names the method: an empty file is entered
    // as stored, with size and CRC 0.
    if (deflater.empty()) {
        openEntry(zip, output, entryName, source, 0, 0);
        check(zipCloseFileInZipRaw64(zip, 0, 0), output);
        return EntryOutcome::Written;
    }
    openEntry(zip, output, entryName, source, Z_DEFLATED, kDeflateLevel);
    const ParallelDeflater::Result result = deflater.run(
        [&](const unsigned char* data, size_t size) {
            check(zipWriteInFileInZip(zip, data, static_cast<unsigned>(size)), output);
        },
        progress);
    check(zipCloseFileInZipRaw64(zip, result.in, result.crc), output);
    // Equal sizes count as Written: 100 bytes deflated to 100 are kept, to 101 they are reported
    // as grown.
    return result.out > result.in ? EntryOutcome::DeflateGrew : EntryOutcome::Written;
}

} // namespace qen
