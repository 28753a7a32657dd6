/*
 * Walks a ZIP archive's directory through minizip and collects the entry names in directory order,
 * throwing qen::Error if the file cannot be read or the walk breaks off.
 */
#include "archive/package_contents.h"

#include "archive/core_errors.h"
#include "archive_core/package_input.h"
#include "archive_core/source_file.h"

#include <unzip.h>

namespace qen {

QStringList readEntryNames(const QString& packagePath)
{
    const std::string path = packagePath.toStdString();
    // The system's reason when it cannot be read at all.
    withQtErrors([&] { SourceFile::check(path); });

    PackageInput input;
    unzFile zip = unzOpen2_64(path.c_str(), input.functions());
    if (zip == nullptr)
        throw Error(QStringLiteral("File nén cũ không hợp lệ: %1").arg(packagePath));

    QStringList names;
    int result = unzGoToFirstFile(zip);
    while (result == UNZ_OK) {
        unz_file_info64 info {};
        char name[1024] = {};
        result = unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        if (result != UNZ_OK)
            break;
        // Flag bit 11 (0x0800) marks a UTF-8 name; without it each byte becomes one Latin-1
        // character.
        names << ((info.flag & 0x0800) ? QString::fromUtf8(name) : QString::fromLatin1(name));
        result = unzGoToNextFile(zip);
    }
    unzClose(zip);
    // Only the end of the list is a normal exit; any other code discards the names gathered so
    // far.
    if (result != UNZ_END_OF_LIST_OF_FILE)
        throw Error(QStringLiteral("File nén cũ không hợp lệ: %1").arg(packagePath));
    return names;
}

} // namespace qen
