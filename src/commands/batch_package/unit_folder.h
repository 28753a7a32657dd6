#pragma once

#include <QString>

namespace qen {

// A unit is made in a staging folder of the batch's scratch folder and only
// then put where the operator looks: a unit folder never holds a working copy
// or a package that is not finished, whenever the run is cut short (a killed
// program leaves only staging, which the next batch removes with the scratch).

// Puts the finished unit of `staging` (the working copy and the package) at
// `unitFolder`: a missing folder by one rename of the whole folder, an
// existing one by moving the package, then the working copy, into it. The
// names are on the device when it returns; throws qen::Error otherwise. An
// operator's working copy there is never replaced, nor a read-only package.
void placeUnit(const QString& staging, const QString& unitFolder);

// What a failed unit leaves: nothing in staging, and in the unit folder
// nothing that a later run would take for work done or for a result. A
// folder made for the unit goes; in one that was there before
// (`folderExisted`), its other files stay, and a read-only package too.
void discardUnit(const QString& staging, const QString& unitFolder, bool folderExisted);

} // namespace qen
