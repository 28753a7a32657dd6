#include "commands/create_package/package_check.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "common/errors.h"
#include "archive/package_records.h"
#include "data/transaction.h"

namespace qen {

void checkPackage(const QString& packagePath, const QString& entryName)
{
    checkPackageRecords(packagePath, entryName);
}

void checkDatabaseOpens(const QString& databasePath, const QString& password)
{
    try {
        TConnection connection;
        connection.setDatabase(databasePath);
        connection.setPassword(password);
        connection.open();
        TTransaction transaction(connection);
        TUnitDataSet units(connection, transaction);
        // Attaching alone would not show a missing unit table; opening the list does.
        units.open();
        units.close();
        connection.close();
    } catch (const Error& e) {
        // The engine's text alone ("Table unknown") does not say which file.
        throw Error(QStringLiteral("file %1 không mở được danh sách đơn vị: %2").arg(databasePath, e.text()));
    }
}

} // namespace qen
