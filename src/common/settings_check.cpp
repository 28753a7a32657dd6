#include "settings_check.h"

#include "errors.h"
#include "settings.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace qen {

namespace {

// The keys the program reads; anything else is a typing mistake that would
// otherwise leave a password unset without a word.
const QStringList kKnownKeys = {QStringLiteral("Database/ConnectionPassword"),
                                QStringLiteral("Database/ScriptPassword")};

void checkReadable(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw Error(QStringLiteral("Không tìm thấy file cài đặt %1").arg(path));
    if (!info.isFile())
        throw Error(QStringLiteral("%1 không phải là file cài đặt").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Không có quyền đọc file cài đặt %1").arg(path));
}

void checkPassword(const QString& path, const QString& key, const QString& value)
{
    if (value.isEmpty())
        throw Error(QStringLiteral("File cài đặt %1 để trống mục %2").arg(path, key));
}

} // namespace

void checkSettingsFile(const QString& path)
{
    checkReadable(path);

    const QSettings ini(path, QSettings::IniFormat);
    const QStringList keys = ini.allKeys(); // reads the file; status() tells how that went
    if (ini.status() != QSettings::NoError)
        throw Error(QStringLiteral("File cài đặt %1 sai định dạng").arg(path));
    for (const QString& key : keys)
        if (!kKnownKeys.contains(key))
            throw Error(QStringLiteral("File cài đặt %1 có mục không xác định %2").arg(path, key));

    // The values as the program will read them.
    const Settings settings(path);
    checkPassword(path, kKnownKeys[0], settings.connectionPassword());
    checkPassword(path, kKnownKeys[1], settings.scriptPassword());
}

} // namespace qen
