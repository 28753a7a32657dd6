#pragma once

#include <QString>
#include <QStringList>

namespace qen {

// Makes the script engine library carried in the resources (":/DLL/MYDLL")
// reachable inside this process under each path, in order, without writing
// it to disk. Raises qen::Error "Resource MYDLL not found" when the resource
// is missing and "Stream write error" when a virtual file cannot be made or
// written; files made before the failure stay.
void provisionScriptLibrary(const QStringList& paths);

// "C:\IBEScript.dll", then the executable's folder followed by "IBEScript.dll".
QStringList scriptLibraryPaths();

// Both of the above, once per process.
void provisionScriptLibrary();

} // namespace qen
