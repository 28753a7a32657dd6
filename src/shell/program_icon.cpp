#include "shell/program_icon.h"

#include <QDir>
#include <QImageReader>

namespace qen {

QIcon programIcon()
{
    // Every size the build drew; a desktop picks the one it shows.
    QIcon icon;
    const QDir pictures(QStringLiteral(":/icons"));
    for (const QString& name : pictures.entryList({QStringLiteral("qen10lic-*.png")}, QDir::Files)) {
        const QString path = pictures.filePath(name);
        icon.addFile(path, QImageReader(path).size());
    }
    return icon;
}

} // namespace qen
