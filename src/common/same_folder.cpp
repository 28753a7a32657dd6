#include "same_folder.h"

#include "result_path.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace qen {

QString resolvedFolder(const QString& folderText)
{
    QString text = trimFolderText(folderText);
    if (text.isEmpty())
        text = QString(kPathSeparator);
    const QString absolute = QDir::fromNativeSeparators(QDir::current().absoluteFilePath(text));

    // Component by component, so that ".." after a link leaves the link's
    // target, not the folder the link sits in.
    QString current = QStringLiteral("/");
    for (const QString& part : absolute.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            current = QFileInfo(current).path();
            continue;
        }
        QString next = current.endsWith(u'/') ? current + part : current + u'/' + part;
        const QString canonical = QFileInfo(next).canonicalFilePath();
        current = canonical.isEmpty() ? next : canonical;
    }
    return current;
}

bool sameFolder(const QString& a, const QString& b)
{
    return resolvedFolder(a) == resolvedFolder(b);
}

bool sameFile(const QString& a, const QString& b)
{
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace qen
