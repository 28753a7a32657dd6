#pragma once

#include <QString>

namespace Firebird {
class IMaster;
}

namespace qen {

// The Firebird client library as this platform names it; the embedded engine
// serves from it. A Windows build would load "fbembed.dll".
#ifdef _WIN32
inline const QString kClientLibraryName = QStringLiteral("fbembed.dll");
#else
inline const QString kClientLibraryName = QStringLiteral("libfbclient.so.2");
#endif

// Loads a client library by name once and keeps it loaded for the life of
// the process (the engine inside it cannot be unloaded safely).
// Throws Error("Cannot load client library: <name>") when it cannot be
// loaded or lacks fb_get_master_interface.
Firebird::IMaster* loadClientLibrary(const QString& name);

} // namespace qen
