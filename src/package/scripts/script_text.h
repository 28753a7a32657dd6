#pragma once

#include "embedded_engine.h"

#include <QString>

namespace qen {

// A value placed in a script: single quotes around it, each quote inside doubled.
QString quoteScriptText(const QString& value);

QString backupParameters(const QString& password);
QString restoreParameters(const QString& password);

// The ten-line scripts, lines joined by a single CR.
QString backupScript(const QString& databasePath, const QString& backupPath, const QString& password);
QString restoreScript(const QString& backupPath, const QString& databasePath, const QString& password);

} // namespace qen
