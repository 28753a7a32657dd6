#include "archive_core/deflate_settings.h"
#include "archive_core/package_failure.h"
#include "archive_core/package_input.h"
#include "archive_core/package_layout.h"
#include "archive_core/package_writer.h"
#include "platform/local_time.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>
#include <unzip.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <limits>
#include <vector>

namespace qen {
namespace {

using test::ScratchFolder;

// Our paths are UTF-8; a plain string would reach Windows in its code page.
std::filesystem::path utf8Path(const std::string& path)
{
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// The header's claims stand beside the inflated bytes: size is what the entry declares,
// data.size() what really came out.
struct ReadBack {
    std::string name;
    int method = -1;
    unsigned long flag = 0;
    unsigned long crc = 0;
    std::uint64_t size = 0;
    std::string data;
};

// Every entry, inflated by minizip's reader and zlib, CRC checked.
std::vector<ReadBack> readPackage(const std::string& path)
{
    // Supplies the file functions minizip reads through, so it has to outlive the handle, up to
    // unzClose.
    PackageInput input;
    unzFile zip = unzOpen2_64(path.c_str(), input.functions());
    EXPECT_NE(zip, nullptr) << path;
    std::vector<ReadBack> entries;
    if (zip == nullptr)
        return entries;
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
        ReadBack e;
        unz_file_info64 info {};
        // Zero-filled and passed one byte short, so even a name that fills the buffer stays
        // terminated.
        char name[256] = {};
        EXPECT_EQ(unzGetCurrentFileInfo64(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0), UNZ_OK);
        e.name = name;
        e.method = static_cast<int>(info.compression_method);
        e.flag = info.flag;
        e.crc = info.crc;
        e.size = info.uncompressed_size;
        EXPECT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
        std::vector<char> buffer(1 << 16);
        // A positive result is a byte count; 0 at the end and a negative error both leave the
        // loop, so a read error shows up as short data.
        for (int n; (n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0;)
            e.data.append(buffer.data(), static_cast<size_t>(n));
        EXPECT_EQ(unzCloseCurrentFile(zip), UNZ_OK) << "CRC or size of " << e.name;
        entries.push_back(std::move(e));
    }
    unzClose(zip);
    return entries;
}

// Text with every line ending and Ctrl+Z, repeating with small changes: it
// deflates well over several blocks.
std::string textBytes(size_t size)
{
    // The first lines carry 0, 919 and 838 (2 * 7919 = 15838, modulo 1000), ending in CR LF, LF
    // and CR. Each 17th line, from the first, adds Ctrl+Z and a zero byte, whose length is given
    // because a plain literal would end at the zero. The final resize may cut a UTF-8 character in
    // half, which is fine for raw bytes.
    std::string bytes;
    for (unsigned i = 0; bytes.size() < size; ++i)
        bytes += "đơn vị " + std::to_string(i * 7919 % 1000) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r")
                 + (i % 17 == 0 ? std::string("\x1a\0", 2) : std::string());
    bytes.resize(size);
    return bytes;
}

// A xorshift generator with a fixed seed: the bytes repeat on each run, yet deflate finds nothing
// to shorten. The seed must not be 0, as the state would then stay 0 forever.
std::string noiseBytes(size_t size)
{
    std::string bytes(size, '\0');
    std::uint32_t x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

unsigned long crcOf(const std::string& bytes)
{
    return crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
}

// Bits 1 and 2 of the entry's flag. The test masks with 0x7, so bit 0, which marks encryption,
// must be clear as well.
constexpr unsigned long kSuperFastBits = 0x6;

TEST(PackageCore, EntriesAsTheyMustBeAndTheRecordsReadBack)
{
    const struct {
        const char* label;
        std::string data;
        int method;
        unsigned long bits;
        bool marker;
    } cases[] = {
        {"deflated over several blocks", textBytes(kDeflateBlockBytes * 3 + 5), Z_DEFLATED, kSuperFastBits, false},
        {"on a removable drive", textBytes(70000), Z_DEFLATED, kSuperFastBits, true},
        {"stored, deflate would grow it", noiseBytes(300000), 0, kSuperFastBits, false},
        {"empty", std::string(), 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchFolder dir;
        const std::string source = dir.file("ZAVEZO10.E");
        test::writeBytes(source, c.data);
        std::string first;
        for (unsigned threads : {1u, 4u}) {
            const std::string package = dir.file("gói " + std::to_string(threads) + ".ZIP");
            std::vector<std::uint64_t> progress;
            // The file takes another name once the writer has it open, as
            // "4. Tạo file" renames the copy it packs; a second, stored pass too.
            const std::string moved = source + ".moved";
            const std::uint64_t total = writePackage(package, {{source, "ZAVEZO10.E"}}, c.marker, threads,
                                                     [&](std::uint64_t done) {
                                                         if (progress.empty())
                                                             std::filesystem::rename(utf8Path(source), utf8Path(moved));
                                                         progress.push_back(done);
                                                     });
            std::filesystem::rename(utf8Path(moved), utf8Path(source));
            EXPECT_EQ(total, c.data.size());
            ASSERT_FALSE(progress.empty());
            EXPECT_EQ(progress.front(), 0u);
            EXPECT_NO_THROW(checkPackageLayout(package, "ZAVEZO10.E"));
            const std::string bytes = test::readBytes(package);
            EXPECT_EQ(bytes.compare(0, 4, "PK00") == 0, c.marker);
            if (first.empty())
                first = bytes;
            EXPECT_EQ(bytes, first) << "the same bytes whatever the threads";

            const std::vector<ReadBack> entries = readPackage(package);
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].name, "ZAVEZO10.E");
            EXPECT_EQ(entries[0].method, c.method);
            EXPECT_EQ(entries[0].flag & 0x7, c.bits);
            EXPECT_EQ(entries[0].size, c.data.size());
            EXPECT_EQ(entries[0].crc, crcOf(c.data));
            EXPECT_TRUE(entries[0].data == c.data);
        }
    }
}

// The entry's date as minizip's reader gives it back, for a file of each
// modification time: DOS dates run from 1980 to 2107, and clamp at both ends.
TEST(PackageCore, EntryDatesClampToWhatDosDatesHold)
{
    const auto localDate = [](std::time_t t) {
        const std::tm tm = platform::localTime(t);
        return std::vector<int>{tm.tm_year + 1900, tm.tm_mon, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec / 2 * 2};
    };
    const std::time_t midYear = 1718452800; // 2024-06-15 12:00 UTC
    const struct {
        const char* label;
        long long modified;
        std::vector<int> expected; // year, month from 0, day, hour, minute, second
    } cases[] = {
        {"within the range", midYear, localDate(midYear)},
        {"before 1980", 86400 * 365, {1980, 0, 1, 0, 0, 0}},
        {"after 2107", 5680281600, {2107, 11, 31, 23, 59, 58}}, // 2150
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A 32-bit time_t (the 32-bit Windows build's) holds no date after 2038.
        if (c.modified > std::numeric_limits<std::time_t>::max())
            continue;
        ScratchFolder dir;
        const std::string source = dir.file("ZAVEZO10.E");
        test::writeBytes(source, "dữ liệu");
        const std::filesystem::file_time_type when = std::chrono::file_clock::from_sys(
            std::chrono::system_clock::from_time_t(static_cast<std::time_t>(c.modified)));
        std::filesystem::last_write_time(utf8Path(source), when);
        const std::string package = dir.file("QEN10LIC.ZIP");
        writePackage(package, {{source, "ZAVEZO10.E"}}, false, 1, {});

        PackageInput input;
        unzFile zip = unzOpen2_64(package.c_str(), input.functions());
        ASSERT_NE(zip, nullptr);
        unz_file_info64 info {};
        ASSERT_EQ(unzGoToFirstFile(zip), UNZ_OK);
        ASSERT_EQ(unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
        unzClose(zip);
        const tm_unz& d = info.tmu_date;
        EXPECT_EQ((std::vector<int>{static_cast<int>(d.tm_year), static_cast<int>(d.tm_mon), static_cast<int>(d.tm_mday),
                                    static_cast<int>(d.tm_hour), static_cast<int>(d.tm_min), static_cast<int>(d.tm_sec)}),
                  c.expected);
    }
}

// An empty result means nothing was thrown; an exception of another type passes through and fails
// the test.
std::string failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const PackageFailure& failure) {
        return failure.text();
    }
    return {};
}

TEST(PackageCore, FailuresAreNamedAndLeaveNoHalfPackage)
{
    ScratchFolder dir;
    const std::string source = dir.file("ZAVEZO10.E");
    test::writeBytes(source, textBytes(100000));
    const std::string package = dir.file("QEN10LIC.ZIP");

    const std::string missing = dir.file("không có");
    // rfind with position 0 matches only at the start, so the test fixes the wording up to the
    // colon and leaves the system's reason open.
    EXPECT_EQ(failureOf([&] { writePackage(package, {{missing, "ZAVEZO10.E"}}, false, 2, {}); })
                  .rfind("Không đọc được file: " + missing + ": ", 0),
              0u);
    EXPECT_EQ(test::readBytes(package), "");
    const std::string nowhere = dir.file("không có/QEN10LIC.ZIP");
    EXPECT_EQ(failureOf([&] { writePackage(nowhere, {{source, "ZAVEZO10.E"}}, false, 2, {}); })
                  .rfind("Không ghi được file nén: " + nowhere + ": ", 0),
              0u);

    // The read-back refuses what "4. Tạo file" never writes.
    writePackage(package, {{source, "ZAVEZO10.E"}, {source, "KHÁC"}}, false, 2, {});
    EXPECT_NE(failureOf([&] { checkPackageLayout(package, "ZAVEZO10.E"); }).find("phải có đúng một mục"),
              std::string::npos);
    writePackage(package, {{source, "ZAVEZO10.E"}}, false, 2, {});
    EXPECT_NE(failureOf([&] { checkPackageLayout(package, "KHÁC"); }).find("mục mang tên ZAVEZO10.E"),
              std::string::npos);
    const std::string whole = test::readBytes(package);
    // The end record closes a zip and takes at least 22 bytes, so losing the last 10 cuts into it.
    test::writeBytes(package, whole.substr(0, whole.size() - 10));
    EXPECT_NE(failureOf([&] { checkPackageLayout(package, "ZAVEZO10.E"); }), "");
}

} // namespace
} // namespace qen
