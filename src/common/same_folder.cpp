/*
 * Decides whether two texts or paths lead to the same place. Folders are compared by resolved
 * path, which also works before they exist; files are compared by the identity the platform layer
 * reports, which also covers hard links, where the paths differ.
 */
#include "same_folder.h"

#include "file_identity.h"
#include "result_path.h"

#include <QDir>
#include <QFileInfo>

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
            // With /a/l linking to /x/y, current is already /x/y here, so /a/l/.. gives /x. At the
            // root it stays at the root.
            current = QFileInfo(current).path();
            continue;
        }
        QString next = current.endsWith(u'/') ? current + part : current + u'/' + part;
        const QString canonical = QFileInfo(next).canonicalFilePath();
        // canonicalFilePath() is empty for a path that does not exist.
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
    const auto first = platform::fileIdentity(a.toStdString());
    const auto second = platform::fileIdentity(b.toStdString());
    // Two missing files are not the same file: both identities must be there before they are
    // compared.
    return first && second && *first == *second;
}

} // namespace qen
