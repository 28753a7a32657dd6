#pragma once

#include "common/errors.h"

#include <QString>

#include <exception>

namespace qen {

// The library could not be loaded: carries the system's error code, so the
// start-up error box can name the kind and the operator sees the system's text.
class EOSError : public Error {
public:
    // code 0 means the system gave no code.
    EOSError(int code, const QString& systemText);
    int code() const noexcept { return code_; }

    // "System Error.  Code: N." CR LF and the system's text without trailing
    // blanks, control characters and full stops.
    static QString message(int code, const QString& systemText);

private:
    int code_;
};

// A failure of the script engine bridge itself or of a script it ran.
class EIBEScriptError : public Error {
public:
    using Error::Error;
};

// The kind of a bridge error by its class name ("EOSError",
// "EIBEScriptError"), for an error box that names it; empty for others.
QString bridgeErrorKind(const std::exception& error);

} // namespace qen
