#pragma once

#include "errors.h"

#include <QString>

namespace qen {

// Loads the script engine library by its bare name while the main window is
// built, and holds it for the window's lifetime; the window cannot exist
// without a usable library. The script engine bridge takes this over.
class ScriptLibraryCheck {
public:
    // The library could not be loaded; carries the system's code.
    class EOSError : public Error {
    public:
        EOSError(int code, const QString& systemText);
        int code() const noexcept { return code_; }

    private:
        int code_;
    };
    // Loaded, but not the script engine.
    class EIBEScriptError : public Error {
    public:
        using Error::Error;
    };

    inline static const QString kLibraryName = QStringLiteral("IBEScript.dll");

    explicit ScriptLibraryCheck(const QString& libraryName = kLibraryName);
    ~ScriptLibraryCheck();
    ScriptLibraryCheck(const ScriptLibraryCheck&) = delete;
    ScriptLibraryCheck& operator=(const ScriptLibraryCheck&) = delete;

    void* handle() const { return handle_; }

private:
    void* handle_ = nullptr;
};

// "System Error.  Code: N." CR LF and the system's text without trailing
// blanks, control characters and full stops; code 0 has no text of its own.
QString osErrorMessage(int code, const QString& systemText);

} // namespace qen
