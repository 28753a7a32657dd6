#include "common/same_folder.h"

#include "platform/file_identity.h"
#include "common/result_path.h"

#include <QDir>
#include <QFileInfo>

namespace qen {

namespace {

// Where the walk of an absolute path (with "/" separators) starts: "/" on
// POSIX; on Windows the drive ("D:/") or the share ("//server/share/").
// Returns the root and leaves the rest in path.
QString takeRoot(QString& path)
{
#ifdef _WIN32
    if (path.startsWith(QLatin1String("//"))) {
        const int server = path.indexOf(u'/', 2);
        const int share = server < 0 ? -1 : path.indexOf(u'/', server + 1);
        const QString root = (share < 0 ? path : path.left(share)) + u'/';
        path = share < 0 ? QString() : path.mid(share + 1);
        return root;
    }
    if (path.size() >= 2 && path.at(1) == u':') {
        const QString root = path.left(2).toUpper() + u'/';
        path = path.mid(2);
        return root;
    }
#else
    Q_UNUSED(path);
#endif
    return QStringLiteral("/");
}

} // namespace

QString resolvedFolder(const QString& trimmedText)
{
    QString text = trimmedText;
    if (text.isEmpty())
        text = QString(kPathSeparator);
    QString absolute = QDir::fromNativeSeparators(QDir::current().absoluteFilePath(QDir::fromNativeSeparators(text)));

    // Component by component, so that ".." after a link leaves the link's
    // target, not the folder the link sits in; ".." at the root stays there.
    const QString root = takeRoot(absolute);
    QString current = root;
    for (const QString& part : absolute.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            current = QFileInfo(current).path();
            if (current.size() < root.size())
                current = root;
            continue;
        }
        QString next = current.endsWith(u'/') ? current + part : current + u'/' + part;
        const QString canonical = QFileInfo(next).canonicalFilePath();
        current = canonical.isEmpty() ? next : canonical;
    }
    return current;
}

bool sameResolvedFolder(const QString& a, const QString& b)
{
#ifdef _WIN32
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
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
