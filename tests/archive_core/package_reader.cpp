#include "package_reader.h"

#include <QFile>
#include "spawned_program.h"

#include <gtest/gtest.h>
#include <unzip.h>
#include <zlib.h>

#include <cstring>
#include <random>

namespace qen::test {

namespace {

std::uint32_t le32(const QByteArray& b, qsizetype at)
{
    auto u = [&](qsizetype i) { return std::uint32_t(static_cast<unsigned char>(b.at(at + i))); };
    return u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24;
}

std::uint16_t le16(const QByteArray& b, qsizetype at)
{
    return std::uint16_t(static_cast<unsigned char>(b.at(at)) | static_cast<unsigned char>(b.at(at + 1)) << 8);
}

} // namespace

std::vector<ReadEntry> readPackage(const QString& path)
{
    std::vector<ReadEntry> entries;
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    EXPECT_NE(zip, nullptr) << "unzOpen64 refused " << path.toStdString();
    if (zip == nullptr)
        return entries;
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
        ReadEntry e;
        unz_file_info64 info {};
        char name[512] = {};
        EXPECT_EQ(unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0), UNZ_OK);
        e.name = (info.flag & 0x0800) ? QString::fromUtf8(name) : QString::fromLatin1(name);
        e.centralFlag = info.flag;
        e.method = static_cast<int>(info.compression_method);
        e.crc = info.crc;
        e.compressedSize = info.compressed_size;
        e.size = info.uncompressed_size;

        EXPECT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
        char buffer[65536];
        int n = 0;
        while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            e.data.append(buffer, n);
        EXPECT_EQ(n, 0) << "read error " << n;
        const int closed = unzCloseCurrentFile(zip);
        EXPECT_EQ(closed, UNZ_OK) << "CRC or stream error";
        e.crcChecked = closed == UNZ_OK && n == 0;
        entries.push_back(e);
    }
    unzClose(zip);
    return entries;
}

Layout readLayout(const QString& path)
{
    Layout layout;
    const QByteArray b = fileBytes(path);
    if (b.size() < 22)
        return layout;
    layout.leadingBytes = b.left(4);
    const qsizetype end = b.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > b.size())
        return layout;
    const std::uint32_t cdOffset = le32(b, end + 16);
    layout.centralDirectoryThere = cdOffset + 46 <= std::uint32_t(b.size()) && le32(b, cdOffset) == 0x02014b50;
    if (!layout.centralDirectoryThere)
        return layout;
    layout.firstLocalOffset = le32(b, cdOffset + 42);
    layout.localHeaderThere =
        layout.firstLocalOffset + 30 <= std::uint32_t(b.size()) && le32(b, layout.firstLocalOffset) == 0x04034b50;
    if (layout.localHeaderThere)
        layout.localFlag = le16(b, layout.firstLocalOffset + 6);
    return layout;
}

UnzipTest unzipTest(const QString& path)
{
    qen::test::SpawnOptions options;
    options.timeoutMs = 60000;
    const qen::test::Spawned unzip = qen::test::spawnProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), path}, options);
    UnzipTest result;
    if (unzip.timedOut)
        return result;
    result.exitCode = unzip.exitCode;
    result.output = QString::fromLocal8Bit(unzip.output);
    return result;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(data), data.size());
}

QByteArray compressibleData(qsizetype size)
{
    QByteArray data;
    data.reserve(size);
    for (int row = 0; data.size() < size; ++row)
        data += "DMDV " + QByteArray::number(row) + " | UBND xã Tân Phú | dữ liệu kế toán năm 2024\n";
    data.truncate(size);
    return data;
}

QByteArray randomData(qsizetype size, unsigned seed)
{
    std::mt19937 rng(seed);
    QByteArray data(size, Qt::Uninitialized);
    for (char& c : data)
        c = static_cast<char>(rng());
    return data;
}

unsigned long crcOf(const QByteArray& data)
{
    return crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.constData()), size_t(data.size()));
}

} // namespace qen::test
