#pragma once

#include <QString>
#include <QStringList>

namespace qen {

// Entry names of an existing, non-empty package. Throws qen::Error when it
// cannot be read or is no ZIP archive.
QStringList readEntryNames(const QString& packagePath);

} // namespace qen
