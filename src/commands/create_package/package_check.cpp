#include "package_check.h"

#include "connection.h"
#include "dataset.h"
#include "package_records.h"
#include "transaction.h"

namespace qen {

void checkPackage(const QString& packagePath, const QString& entryName)
{
    checkPackageRecords(packagePath, entryName);
}

void checkDatabaseOpens(const QString& databasePath, const QString& password)
{
    TConnection connection;
    connection.setDatabase(databasePath);
    connection.setPassword(password);
    connection.open();
    TTransaction transaction(connection);
    TUnitDataSet units(connection, transaction);
    units.open();
    units.close();
    connection.close();
}

} // namespace qen
