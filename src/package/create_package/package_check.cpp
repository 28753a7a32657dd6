/*
 * Checks a finished package in two independent ways: the ZIP is read back in full, and the
 * database file is attached and its unit list opened. Either check reports failure by throwing,
 * and CreatePackageCommand::run() then deletes the package. The archive must be saved and closed
 * before it is checked.
 */
#include "package_check.h"

#include "connection.h"
#include "dataset.h"
#include "errors.h"
#include "transaction.h"

#include <unzip.h>

#include <memory>
#include <vector>

namespace qen {

namespace {

[[noreturn]] void broken(const QString& packagePath, const QString& why)
{
    throw Error(QStringLiteral("File nén %1 bị hỏng: %2").arg(packagePath, why));
}

} // namespace

void checkPackage(const QString& packagePath, const QString& entryName)
{
    const QByteArray path = packagePath.toUtf8();
    // The deleter closes the archive on every way out, including the throws below.
    std::unique_ptr<void, int (*)(unzFile)> zip(unzOpen64(path.constData()), unzClose);
    if (!zip)
        broken(packagePath, QStringLiteral("không đọc được như một file ZIP"));

    unz_global_info64 info{};
    if (unzGetGlobalInfo64(zip.get(), &info) != UNZ_OK || info.number_entry != 1)
        broken(packagePath, QStringLiteral("phải có đúng một mục"));
    if (unzGoToFirstFile(zip.get()) != UNZ_OK)
        broken(packagePath, QStringLiteral("không đọc được mục đầu tiên"));

    // One byte is held back so that a name filling the buffer still ends in zero.
    char name[512] = {};
    unz_file_info64 entry{};
    if (unzGetCurrentFileInfo64(zip.get(), &entry, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
        broken(packagePath, QStringLiteral("không đọc được tên mục"));
    if (QString::fromUtf8(name) != entryName)
        broken(packagePath, QStringLiteral("mục mang tên %1 thay vì %2").arg(QString::fromUtf8(name), entryName));

    if (unzOpenCurrentFile(zip.get()) != UNZ_OK)
        broken(packagePath, QStringLiteral("không mở được mục %1").arg(entryName));
    std::vector<char> buffer(1 << 20);
    int n = 0;
    // The data is inflated only to be checked. Zero ends the loop at the end of the entry, a
    // negative count on an error.
    while ((n = unzReadCurrentFile(zip.get(), buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
    }
    // Closing the entry is where a CRC mismatch shows.
    const int closed = unzCloseCurrentFile(zip.get());
    if (n < 0 || closed != UNZ_OK)
        broken(packagePath, QStringLiteral("dữ liệu của mục %1 sai CRC hoặc không giải nén được").arg(entryName));
}

void checkDatabaseOpens(const QString& databasePath, const QString& password)
{
    TConnection connection;
    connection.setDatabase(databasePath);
    connection.setPassword(password);
    connection.open();
    // Declared after the connection so that, when opening the list throws, the transaction is
    // destroyed first and can still end over an existing connection.
    TTransaction transaction(connection);
    TUnitDataSet units(connection, transaction);
    units.open();
    units.close();
    connection.close();
}

} // namespace qen
