/*
 * Finds a folder's block device by its device number and reads the kernel's removable flag from
 * sysfs; any step that fails answers false.
 */
#include "removable_drive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace qen {

bool isOnRemovableDrive(const QString& folder, const QString& sysfsRoot)
{
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return false;

    // /sys/dev/block/MAJ:MIN links to the device's folder, whatever its name.
    const QString link = sysfsRoot + QStringLiteral("/dev/block/%1:%2").arg(major(st.st_dev)).arg(minor(st.st_dev));
    QString device = QFileInfo(link).canonicalFilePath();
    if (device.isEmpty())
        return false;
    // Only the whole disk has the flag: 8:17 may lead to .../sdb/sdb1, which has a partition file,
    // so .../sdb is asked.
    if (QFileInfo::exists(device + QStringLiteral("/partition")))
        device = QFileInfo(device).path();

    QFile flag(device + QStringLiteral("/removable"));
    if (!flag.open(QIODevice::ReadOnly))
        return false;
    return flag.readAll().trimmed() == "1";
}

} // namespace qen
