#pragma once

#include <QString>

namespace qen {

// The package core's checkPackageLayout for Qt callers: reads a finished
// package's records back from the file and throws qen::Error saying what is
// wrong with them (see package_layout.h).
void checkPackageRecords(const QString& packagePath, const QString& entryName);

} // namespace qen
