#include "package_reader.h"

#include "archive_core/deflate_settings.h"
#include "archive_core/parallel_deflater.h"
#include "archive_core/source_file.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <stdexcept>

namespace qen {
namespace {

using namespace qen::test;

// Inflates a raw deflate stream in one go, as any reader of the package would.
QByteArray inflateRaw(const QByteArray& stream, bool* complete)
{
    z_stream zs {};
    inflateInit2(&zs, -MAX_WBITS);
    QByteArray out;
    char buffer[65536];
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    zs.avail_in = uInt(stream.size());
    int result = Z_OK;
    while (result == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        result = inflate(&zs, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - zs.avail_out));
    }
    *complete = result == Z_STREAM_END && zs.avail_in == 0;
    inflateEnd(&zs);
    return out;
}

// Rows that repeat with small changes, so matches reach back across block
// boundaries, with runs of noise between them.
QByteArray databaseLike(qsizetype size)
{
    QByteArray data;
    for (unsigned seed = 0; data.size() < size; ++seed)
        data += compressibleData(40000) + randomData(9000, seed);
    data.truncate(size);
    return data;
}

struct Deflated {
    QByteArray stream;
    ParallelDeflater::Result result;
    int pieces = 0;
    std::vector<std::uint64_t> progress;
};

Deflated deflateFile(const QString& path, unsigned threads, size_t blockBytes)
{
    SourceFile source(path.toStdString());
    ParallelDeflater deflater(source, threads, blockBytes);
    Deflated d;
    d.result = deflater.run(
        [&](const unsigned char* data, size_t size) {
            d.stream.append(reinterpret_cast<const char*>(data), qsizetype(size));
            ++d.pieces;
        },
        [&](std::uint64_t done) { d.progress.push_back(done); });
    return d;
}

TEST(ParallelDeflater, BlocksJoinIntoOneStreamWhateverTheThreads)
{
    const struct {
        const char* label;
        size_t block;
        qsizetype size;
    } cases[] = {
        {"blocks shorter than the dictionary", 1000, 50000},
        {"an exact multiple of the block", 32768, 32768 * 5},
        {"one byte past a multiple", 65536, 65536 * 4 + 1},
        {"the archiver's own blocks", kDeflateBlockBytes, qsizetype(kDeflateBlockBytes) * 3 + 7},
        {"one byte", 4096, 1},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray data = databaseLike(c.size);
        const QString path = dir.filePath(QStringLiteral("ZAVEZO10.E"));
        writeFile(path, data);
        const qsizetype blocks = (c.size + qsizetype(c.block) - 1) / qsizetype(c.block);

        const Deflated one = deflateFile(path, 1, c.block);
        bool complete = false;
        EXPECT_TRUE(inflateRaw(one.stream, &complete) == data);
        EXPECT_TRUE(complete);
        EXPECT_EQ(one.result.crc, crcOf(data));
        EXPECT_EQ(one.result.in, std::uint64_t(c.size));
        EXPECT_EQ(one.result.out, std::uint64_t(one.stream.size()));
        EXPECT_EQ(one.pieces, blocks);
        ASSERT_EQ(one.progress.size(), size_t(blocks));
        for (size_t i = 1; i + 1 < one.progress.size(); ++i)
            EXPECT_EQ(one.progress[i] - one.progress[i - 1], c.block);
        EXPECT_EQ(one.progress.back(), std::uint64_t(c.size));

        for (unsigned threads : {2u, 5u}) {
            const Deflated many = deflateFile(path, threads, c.block);
            EXPECT_TRUE(many.stream == one.stream) << threads << " threads";
            EXPECT_EQ(many.result.crc, one.result.crc);
            EXPECT_EQ(many.progress, one.progress);
        }
    }
}

// One deflate stream over the whole data, as a single-threaded writer would make it.
qsizetype onePassSize(const QByteArray& data)
{
    z_stream zs {};
    deflateInit2(&zs, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, kDeflateMemLevel, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&zs, uLong(data.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    deflateEnd(&zs);
    return qsizetype(zs.total_out);
}

TEST(ParallelDeflater, CostsNoMoreThanOnePassWould)
{
    // Blocks, their flushes and the noise stored as it is must not show in the
    // size: within half a percent of one stream made in one go.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ZAVEZO10.E"));
    const QByteArray data = databaseLike(qsizetype(kDeflateBlockBytes) * 6);
    writeFile(path, data);
    const Deflated d = deflateFile(path, 3, kDeflateBlockBytes);
    const qsizetype single = onePassSize(data);
    EXPECT_LT(double(d.stream.size()), double(single) * 1.005) << d.stream.size() << " against " << single;
}

TEST(ParallelDeflater, EmptyFileGivesNoStream)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ZAVEZO10.E"));
    writeFile(path, QByteArray());
    SourceFile source(path.toStdString());
    ParallelDeflater deflater(source, 3);
    EXPECT_TRUE(deflater.empty());
}

TEST(ParallelDeflater, FailingSinkStopsTheThreads)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ZAVEZO10.E"));
    writeFile(path, databaseLike(200000));
    for (unsigned threads : {1u, 4u}) {
        SourceFile source(path.toStdString());
        ParallelDeflater deflater(source, threads, 4096);
        int pieces = 0;
        EXPECT_THROW(deflater.run(
                         [&](const unsigned char*, size_t) {
                             if (++pieces == 3)
                                 throw std::runtime_error("disk full");
                         },
                         [](std::uint64_t) {}),
                     std::runtime_error);
        EXPECT_EQ(pieces, 3);
    }
}

} // namespace
} // namespace qen
