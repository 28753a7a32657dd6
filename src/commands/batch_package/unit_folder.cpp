#include "unit_folder.h"

#include "durable_file.h"
#include "errors.h"
#include "result_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>

namespace qen {

namespace {

// As "4. Tạo file" sees it: no write bit at all is the operator's mark.
bool markedReadOnly(const QString& path)
{
    const QFileInfo info(path);
    return info.exists()
        && !(info.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

QString systemText(int err)
{
    return QString::fromStdString(std::generic_category().message(err));
}

void move(const QString& from, const QString& to, bool replace)
{
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    const int rc = replace ? std::rename(a.constData(), b.constData())
                           : ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE);
    if (rc != 0) {
        const int err = errno;
        throw Error(QStringLiteral("không chuyển được %1 thành %2: %3").arg(from, to, systemText(err)));
    }
}

} // namespace

void placeUnit(const QString& staging, const QString& unitFolder)
{
    if (!QFileInfo::exists(unitFolder)) {
        // Another folder of that name made meanwhile is not replaced, unless empty.
        move(staging, unitFolder, true);
        flushFolder(QFileInfo(unitFolder).absolutePath());
        return;
    }
    const QString package = unitFolder + u'/' + kPackageFileName;
    if (markedReadOnly(package))
        throw Error(QStringLiteral("không thay được file cũ %1").arg(package));
    // The package first: one left alone by a cut run is a finished package,
    // and the unit, having no working copy, is made again by the next run.
    move(staging + u'/' + kPackageFileName, package, true);
    move(staging + u'/' + kDatabaseFileName, unitFolder + u'/' + kDatabaseFileName, false);
    flushFolder(unitFolder);
}

void discardUnit(const QString& staging, const QString& unitFolder, bool folderExisted)
{
    QDir(staging).removeRecursively();
    if (!folderExisted) {
        QDir(unitFolder).removeRecursively();
        return;
    }
    for (const QString& name : {kDatabaseFileName, kBackupFileName, kDatabaseFileName + QStringLiteral(".new"),
                                kPackageFileName + QStringLiteral(".part")})
        QFile::remove(unitFolder + u'/' + name);
    const QString package = unitFolder + u'/' + kPackageFileName;
    if (!markedReadOnly(package))
        QFile::remove(package);
}

} // namespace qen
