#include "settings.h"

#include "errors.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace qen {

QString Settings::defaultPath()
{
    return pathFor(QCoreApplication::applicationDirPath());
}

QString Settings::pathFor(const QString& executableFolder)
{
#ifdef QEN_INSTALL_BINDIR
    // The bin folder is absolute, so a match starts at a folder boundary.
    const QString binFolder = QStringLiteral(QEN_INSTALL_BINDIR);
    if (executableFolder.endsWith(binFolder))
        return executableFolder.chopped(binFolder.size()) + QStringLiteral(QEN_INSTALL_SETTINGS);
#endif
    return executableFolder + QStringLiteral("/qen10lic.ini");
}

Settings::Settings(QString path) : path_(std::move(path)) {}

QString Settings::connectionPassword() const
{
    return value(QStringLiteral("Database/ConnectionPassword"));
}

QString Settings::scriptPassword() const
{
    return value(QStringLiteral("Database/ScriptPassword"));
}

QString Settings::value(const QString& key) const
{
    if (!QFileInfo(path_).isFile())
        throw Error(QStringLiteral("Không tìm thấy file cài đặt: ") + path_);
    QSettings settings(path_, QSettings::IniFormat);
    const QVariant v = settings.value(key);
    if (!v.isValid())
        throw Error(QStringLiteral("File cài đặt %1 thiếu mục %2").arg(path_, key));
    return v.toString();
}

} // namespace qen
