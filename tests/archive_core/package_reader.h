#pragma once

// Reads packages back with readers that share no code with ours: zlib's minizip
// unzip API, a direct look at the headers, and Info-ZIP's `unzip -t`.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace qen::test {

struct ReadEntry {
    QString name;
    unsigned long centralFlag = 0;
    int method = -1;
    unsigned long crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    QByteArray data;
    bool crcChecked = false; // minizip's own check at the end of the entry
};

// Every entry, with its data; fails the calling test on any reader error.
std::vector<ReadEntry> readPackage(const QString& path);

// Offsets as written, checked against where the records really are.
struct Layout {
    QByteArray leadingBytes;      // first four bytes of the file
    std::uint32_t firstLocalOffset = 0; // as the central directory gives it
    bool localHeaderThere = false;      // "PK\3\4" at that offset
    bool centralDirectoryThere = false; // "PK\1\2" where the end record points
    unsigned localFlag = 0;             // general-purpose flag of the first local header
};
Layout readLayout(const QString& path);

struct UnzipTest {
    int exitCode = -1;
    QString output;
};
UnzipTest unzipTest(const QString& path);

QByteArray fileBytes(const QString& path);
void writeFile(const QString& path, const QByteArray& data);
QByteArray compressibleData(qsizetype size);
QByteArray randomData(qsizetype size, unsigned seed);
unsigned long crcOf(const QByteArray& data);

} // namespace qen::test
