#pragma once

#include <QString>

namespace qen {

// The worker executable for this program: beside it (a build tree), else in
// lib/qen10lic under the prefix it is installed in (/usr/bin/qen10lic finds
// /usr/lib/qen10lic/qen10lic-unit-worker). Throws qen::Error naming both
// places when neither holds one that can be run.
QString unitWorkerProgram();

} // namespace qen
