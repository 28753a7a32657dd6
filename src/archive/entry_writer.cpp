/*
 * Copies one source file into an open zip as a single entry, stored or deflated. The compression
 * happens here and minizip gets the finished bytes in raw mode, so this code also has to supply
 * the CRC and the uncompressed size on closing. The first chunk is read before the entry is
 * opened, because the header depends on whether the file is empty.
 */
#include "entry_writer.h"

#include "errors.h"
#include "package_output.h"
#include "source_file.h"

#include <QByteArray>

#include <zlib.h>

#include <cstdint>
#include <ctime>

namespace qen {

namespace {

constexpr unsigned long kUtf8NameFlag = 0x0800;
constexpr unsigned long kVersionMadeBy = 20; // MS-DOS host, version 2.0: what Windows readers expect
constexpr unsigned long kVersionMadeByZip64 = 45;

// Minizip refuses to close an entry past 4 GiB unless its local header made room
// for Zip64 sizes up front; give that room with a margin for deflate's worst case.
bool needsZip64(std::uint64_t size)
{
    // A size of 4,000,000,000 comes to 4,016,673,576 and stays below the limit; 4,280,000,000
    // comes to 4,297,767,326 and gets Zip64.
    return size + size / 256 + (std::uint64_t(1) << 20) >= 0xFFFFFFFFull;
}

zip_fileinfo entryInfo(std::time_t modified)
{
    zip_fileinfo info {};
    std::tm local {};
    localtime_r(&modified, &local);
    // tm_year counts from 1900, so 80 is 1980. Earlier times become 1 January 1980, midnight; the
    // day is set by hand because a zeroed tm has day 0.
    if (local.tm_year < 80) { // DOS dates start in 1980
        local = std::tm {};
        local.tm_year = 80;
        local.tm_mday = 1;
    }
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    // Both structs count months from 0, while the year below is wanted in full.
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    return info;
}

void check(int result, PackageOutput& output)
{
    if (result == ZIP_OK)
        return;
    // ZIP_ERRNO means the writing itself failed, so the output's own failure is the whole message;
    // other codes are added to it as a number.
    if (result == ZIP_ERRNO)
        throw output.failure();
    throw Error(output.failure().text() + QStringLiteral(" (thư viện nén báo lỗi %1)").arg(result));
}

// Ends the zlib stream on every way out of writeEntry, exceptions included. Not copyable, since
// zlib's internal state points back to its z_stream.
class Deflater {
public:
    Deflater()
    {
        // Negative window bits give raw deflate data without a zlib header, as zip entries need.
        if (deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, kDeflateMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
            throw Error(QStringLiteral("Không khởi tạo được bộ nén"));
    }
    ~Deflater() { deflateEnd(&stream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    // Zeroed before the constructor's body runs; deflateInit2 reads the allocator fields.
    z_stream stream {};
};

} // namespace

EntryOutcome writeEntry(zipFile zip, PackageOutput& output, const QString& sourcePath,
                        const QString& entryName, EntryMethod method, EntryBuffers& buffers)
{
    SourceFile source(sourcePath);
    const QByteArray name = entryName.toUtf8();
    bool ascii = true;
    for (char c : name)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    const bool zip64 = needsZip64(source.size());
    const zip_fileinfo info = entryInfo(source.modified());

    unsigned char* in = buffers.in.data();
    unsigned char* out = buffers.out.data();
    // Also used as the size of the output buffer, so buffers.out must be at least as long as
    // buffers.in.
    const size_t chunk = buffers.in.size();

    size_t n = source.read(in, chunk);
    const bool empty = n == 0;
    const bool deflating = !empty && method == EntryMethod::Deflate;
    // Level 1 is what makes minizip set bits 1 and 2, on a stored entry as well;
    // an empty file gets level 0 and so neither bit.
    check(zipOpenNewFileInZip4_64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  deflating ? Z_DEFLATED : 0, empty ? 0 : kDeflateLevel, /*raw*/ 1,
                                  -MAX_WBITS, kDeflateMemLevel, Z_DEFAULT_STRATEGY, nullptr, 0,
                                  zip64 ? kVersionMadeByZip64 : kVersionMadeBy, ascii ? 0 : kUtf8NameFlag,
                                  zip64 ? 1 : 0),
          output);

    std::uint64_t total = 0;
    std::uint64_t written = 0;
    uLong crc = crc32(0, nullptr, 0);

    if (!deflating) {
        while (n > 0) {
            // The CRC covers the source bytes, here and in the deflating loop, not the compressed
            // ones.
            crc = crc32_z(crc, in, n);
            total += n;
            check(zipWriteInFileInZip(zip, in, static_cast<unsigned>(n)), output);
            n = source.read(in, chunk);
        }
        check(zipCloseFileInZipRaw64(zip, total, crc), output);
        return EntryOutcome::Written;
    }

    Deflater deflater;
    z_stream& zs = deflater.stream;
    for (;;) {
        crc = crc32_z(crc, in, n);
        total += n;
        // A short read marks the end, so read must fill the chunk until then. A file of exactly
        // two chunks takes a third pass with n = 0, which only finishes the stream.
        const bool last = n < chunk;
        zs.next_in = in;
        zs.avail_in = static_cast<uInt>(n);
        int result = Z_OK;
        // A full output buffer may mean more is waiting, so deflate is called again until it
        // leaves room. A call with nothing left to do adds no bytes and is no error.
        do {
            zs.next_out = out;
            zs.avail_out = static_cast<uInt>(chunk);
            result = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
            if (result == Z_STREAM_ERROR)
                throw Error(QStringLiteral("Lỗi nén dữ liệu: %1").arg(sourcePath));
            const size_t have = chunk - zs.avail_out;
            if (have > 0)
                check(zipWriteInFileInZip(zip, out, static_cast<unsigned>(have)), output);
            written += have;
        } while (zs.avail_out == 0);
        if (last)
            break;
        n = source.read(in, chunk);
    }
    check(zipCloseFileInZipRaw64(zip, total, crc), output);
    // The entry is already complete and closed here; DeflateGrew just reports that, say, 100 bytes
    // became 105. Equal sizes count as Written.
    return written > total ? EntryOutcome::DeflateGrew : EntryOutcome::Written;
}

} // namespace qen
