/*
 * Mounts a tmpfs in the constructor and detaches it in the destructor, which leaves the folder
 * itself behind.
 */
#include "tmpfs_mount.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <sys/mount.h>

namespace qen::test {

TmpfsMount::TmpfsMount(const QString& at, qint64 kilobytes, int inodes) : at_(at)
{
    QDir().mkpath(at);
    QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
    if (inodes > 0)
        options += ",nr_inodes=" + QByteArray::number(inodes);
    mounted_ = ::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", 0, options.constData()) == 0;
}

TmpfsMount::~TmpfsMount()
{
    // MNT_DETACH lets the unmount go through while files there are still open.
    if (mounted_)
        ::umount2(QFile::encodeName(at_).constData(), MNT_DETACH);
}

} // namespace qen::test
