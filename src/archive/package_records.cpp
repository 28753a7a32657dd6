#include "package_records.h"

#include "core_errors.h"
#include "package_layout.h"

namespace qen {

void checkPackageRecords(const QString& packagePath, const QString& entryName)
{
    withQtErrors([&] { checkPackageLayout(packagePath.toStdString(), entryName.toStdString()); });
}

} // namespace qen
