#include "regular_file.h"

#include <QFile>

#include <sys/stat.h>

namespace qen {

QString notARegularFile(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("là một thư mục");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("là một thiết bị");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("là một đường ống (FIFO)");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("là một socket");
    return QStringLiteral("không phải là file thường");
}

} // namespace qen
