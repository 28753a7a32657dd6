#include "package_records.h"

#include "errors.h"

#include <QFile>

#include <unzip.h>
#include <zlib.h>

#include <memory>

namespace qen {

namespace {

constexpr unsigned long kEncryptedFlag = 0x0001;
constexpr int kLocalHeaderBytes = 30; // before the name

[[noreturn]] void broken(const QString& packagePath, const QString& why)
{
    throw Error(QStringLiteral("File nén %1 bị hỏng: %2").arg(packagePath, why));
}

} // namespace

void checkPackageRecords(const QString& packagePath, const QString& entryName)
{
    std::unique_ptr<void, int (*)(unzFile)> zip(unzOpen64(QFile::encodeName(packagePath).constData()), unzClose);
    if (!zip)
        broken(packagePath, QStringLiteral("không đọc được như một file ZIP"));

    unz_global_info64 global {};
    if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK || global.number_entry != 1)
        broken(packagePath, QStringLiteral("phải có đúng một mục"));
    if (unzGoToFirstFile(zip.get()) != UNZ_OK)
        broken(packagePath, QStringLiteral("không đọc được mục đầu tiên"));
    // Where the central directory begins, as the end record gives it.
    const ZPOS64_T directory = unzGetOffset64(zip.get());

    char name[512] = {};
    unz_file_info64 entry {};
    if (unzGetCurrentFileInfo64(zip.get(), &entry, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
        broken(packagePath, QStringLiteral("không đọc được tên mục"));
    if (QString::fromUtf8(name) != entryName)
        broken(packagePath, QStringLiteral("mục mang tên %1 thay vì %2").arg(QString::fromUtf8(name), entryName));
    const bool stored = entry.compression_method == 0;
    if ((!stored && entry.compression_method != Z_DEFLATED) || (entry.flag & kEncryptedFlag) != 0
        || (stored && entry.compressed_size != entry.uncompressed_size)
        || (entry.uncompressed_size == 0 && entry.crc != 0))
        broken(packagePath, QStringLiteral("mục %1 có cách nén hoặc kích thước không hợp lệ").arg(entryName));

    // Opening the entry compares its local header with the central directory.
    if (unzOpenCurrentFile(zip.get()) != UNZ_OK)
        broken(packagePath, QStringLiteral("không mở được mục %1").arg(entryName));
    const ZPOS64_T data = unzGetCurrentFileZStreamPos64(zip.get());
    const int localExtra = unzGetLocalExtrafield(zip.get(), nullptr, 0);
    unzCloseCurrentFile(zip.get());
    if (data == 0 || localExtra < 0 || data + entry.compressed_size != directory)
        broken(packagePath, QStringLiteral("dữ liệu của mục %1 không nằm đúng chỗ").arg(entryName));

    // Minizip compares the name's length only; readers that take the name from
    // the local header must find the same one.
    const QByteArray nameBytes(name);
    const ZPOS64_T before = kLocalHeaderBytes + ZPOS64_T(nameBytes.size()) + ZPOS64_T(localExtra);
    QByteArray local;
    QFile file(packagePath);
    // A file the system cannot read is not a broken package: say what the system said.
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Không đọc được file %1: %2").arg(packagePath, file.errorString()));
    if (data >= before && file.seek(qint64(data - before)))
        local = file.read(qint64(kLocalHeaderBytes) + nameBytes.size());
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Không đọc được file %1: %2").arg(packagePath, file.errorString()));
    if (!local.startsWith(QByteArray("PK\x03\x04", 4)) || local.mid(kLocalHeaderBytes) != nameBytes)
        broken(packagePath, QStringLiteral("đầu mục %1 không khớp với danh mục của file").arg(entryName));
}

} // namespace qen
