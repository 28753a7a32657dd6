#pragma once

#include <QString>

namespace qen {

// The Firebird client library as this platform names it; the embedded engine
// serves from it, for the connection and for the script engine alike.
// A Windows build would load "fbembed.dll".
#ifdef _WIN32
inline const QString kClientLibraryName = QStringLiteral("fbembed.dll");
#else
inline const QString kClientLibraryName = QStringLiteral("libfbclient.so.2");
#endif

} // namespace qen
