#pragma once

#include <QString>

namespace qen {

// A unit is made in a staging folder of the batch's scratch folder and only
// then put where the operator looks: a unit folder never holds a working copy
// or a package that is not finished, whenever the run is cut short (a killed
// program leaves only staging, which the next batch removes with the scratch).
// Nothing in a unit folder that the batch did not put there is ever removed or
// renamed, whatever fails and whenever the operator puts it there.

// Puts the finished unit of `staging` (the working copy and the package) at
// `unitFolder`: a missing folder by one rename of the whole folder, an
// existing one by moving the package, then the working copy, into it. The
// names are on the device when it returns. Otherwise it throws qen::Error
// with the unit folder as it found it: what it moved is moved back (an old
// package it replaced too, kept by a second link meanwhile), and an
// operator's working copy there, also one that came meanwhile, is never
// replaced, nor a read-only package.
void placeUnit(const QString& staging, const QString& unitFolder);

// What a failed unit leaves: nothing in staging. The unit folder is not
// touched: placeUnit has put back what it changed there.
void discardUnit(const QString& staging);

} // namespace qen
