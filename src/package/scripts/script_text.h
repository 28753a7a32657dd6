#pragma once

#include <QString>

namespace qen {

// The client library the engine reaches the database through: the embedded
// build's name on this platform.
#ifdef _WIN32
inline const QString kScriptClientLibrary = QStringLiteral("fbembed.dll");
#else
inline const QString kScriptClientLibrary = QStringLiteral("libfbclient.so.2");
#endif

// A value placed in a script: single quotes around it, each quote inside doubled.
QString quoteScriptText(const QString& value);

QString backupParameters(const QString& password);
QString restoreParameters(const QString& password);

// The ten-line scripts, lines joined by a single CR.
QString backupScript(const QString& databasePath, const QString& backupPath, const QString& password);
QString restoreScript(const QString& backupPath, const QString& databasePath, const QString& password);

} // namespace qen
