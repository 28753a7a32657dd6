#pragma once

#include "common/embedded_engine.h"

#include <QString>

namespace qen {

// A value placed in a script: single quotes around it, each quote inside doubled.
QString quoteScriptText(const QString& value);

// Whether the parameter string carries the password as it stands: the
// engine splits it at ";", trims blanks at both ends of a value, and the
// script splits lines at line breaks, so none of these may be in it (nor any
// other control character).
bool parametersCanCarry(const QString& password);

QString backupParameters(const QString& password);
QString restoreParameters(const QString& password);

// The ten-line scripts, lines joined by a single CR.
QString backupScript(const QString& databasePath, const QString& backupPath, const QString& password);
QString restoreScript(const QString& backupPath, const QString& databasePath, const QString& password);

} // namespace qen
