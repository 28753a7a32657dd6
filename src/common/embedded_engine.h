#pragma once

#include <QString>

namespace qen {

// The Firebird client library as this platform names it; the embedded engine
// serves from it, for the connection and for the script engine alike. On
// Windows it is the kit's fbclient.dll under its own name, found in the
// executable's folder first: Firebird 3 has no fbembed.dll, and the engine
// plugin and fbintl.dll import fbclient.dll by that name, so a copy under
// another would be a second client in the process.
#ifdef _WIN32
inline const QString kClientLibraryName = QStringLiteral("fbclient.dll");
#else
inline const QString kClientLibraryName = QStringLiteral("libfbclient.so.2");
#endif

} // namespace qen
