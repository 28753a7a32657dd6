/*
 * Hands both strings as UTF-8 to checkPackageLayout and turns its PackageFailure into qen::Error.
 */
#include "archive/package_records.h"

#include "archive/core_errors.h"
#include "archive_core/package_layout.h"

namespace qen {

void checkPackageRecords(const QString& packagePath, const QString& entryName)
{
    withQtErrors([&] { checkPackageLayout(packagePath.toStdString(), entryName.toStdString()); });
}

} // namespace qen
