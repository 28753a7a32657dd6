/*
 * Converts the path to UTF-8 for bareName and the result back.
 */
#include "archive/entry_name.h"

#include "archive_core/bare_name.h"

namespace qen {

QString bareEntryName(const QString& path)
{
    return QString::fromStdString(bareName(path.toStdString()));
}

} // namespace qen
