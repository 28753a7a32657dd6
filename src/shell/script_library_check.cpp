/*
 * Loads the script engine library and holds it until the object goes. The constructor either ends
 * with a library that has both expected functions or throws.
 */
#include "script_library_check.h"

#include "library_loader.h"

namespace qen {

QString osErrorMessage(int code, const QString& systemText)
{
    if (code == 0)
        return QStringLiteral("A call to an OS function failed");
    QString text = systemText;
    // Codes up to the space include CR and LF, so "Not found.\r\n" becomes "Not found".
    while (!text.isEmpty() && (text.back() <= u' ' || text.back() == u'.'))
        text.chop(1);
    return QStringLiteral("System Error.  Code: %1.\r\n").arg(code) + text;
}

ScriptLibraryCheck::EOSError::EOSError(int code, const QString& systemText)
    : Error(osErrorMessage(code, systemText)), code_(code)
{
}

ScriptLibraryCheck::ScriptLibraryCheck(const QString& libraryName)
{
    LibraryLoadError error;
    void* handle = loadLibrary(libraryName, &error);
    if (!handle)
        throw EOSError(error.code, error.text);
    if (!librarySymbol(handle, "ExecScriptText2") || !librarySymbol(handle, "Connect")) {
        // The destructor does not run after a throw here, so the library is let go first.
        unloadLibrary(handle);
        throw EIBEScriptError(QStringLiteral("Invalid Library"));
    }
    handle_ = handle;
}

ScriptLibraryCheck::~ScriptLibraryCheck()
{
    unloadLibrary(handle_);
}

} // namespace qen
