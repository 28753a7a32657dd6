#pragma once

#include <QString>

namespace qen {

// Reads the package's records back from the file (see checkPackageRecords):
// exactly one entry, of that name, whose headers agree and whose data lies
// where they say. The data needs no second pass: the archiver inflated every
// block back and compared it with the file before writing it. Throws
// qen::Error saying what is wrong.
void checkPackage(const QString& packagePath, const QString& entryName);

// Attaches to the database file and opens the unit list over it, then lets
// go of it again. Throws qen::Error naming the file, with the engine's text.
void checkDatabaseOpens(const QString& databasePath, const QString& password);

} // namespace qen
