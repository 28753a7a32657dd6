#pragma once

#include <QString>

namespace qen {

// Reads the package back through zlib's own reader: exactly one entry, of
// that name, whose data inflates to the CRC its header records. Throws
// qen::Error saying what is wrong.
void checkPackage(const QString& packagePath, const QString& entryName);

// Attaches to the database file and opens the unit list over it, then lets
// go of it again. Throws qen::Error with the engine's text.
void checkDatabaseOpens(const QString& databasePath, const QString& password);

} // namespace qen
