/*
 * Builds the text of system errors and maps a caught exception to its kind by its dynamic type.
 */
#include "bridge/bridge_errors.h"

#include <cstring>

namespace qen {

namespace {

QString trimTrailing(QString text)
{
    // Blanks and full stops go in any mix: "Access denied. " with CR LF becomes "Access denied".
    qsizetype end = text.size();
    while (end > 0 && (text.at(end - 1).unicode() <= u' ' || text.at(end - 1) == u'.'))
        --end;
    text.truncate(end);
    return text;
}

} // namespace

// The base class needs the finished text before this object exists, which is why message is
// static.
EOSError::EOSError(int code, const QString& systemText) : Error(message(code, systemText)), code_(code) {}

QString EOSError::message(int code, const QString& systemText)
{
    if (code == 0)
        return QStringLiteral("A call to an OS function failed");
    QString text = systemText;
    // A blank system text falls back to the C library's text for the code.
    if (text.trimmed().isEmpty())
        text = QString::fromLocal8Bit(std::strerror(code));
    return QStringLiteral("System Error.  Code: %1.\r\n").arg(code) + trimTrailing(text);
}

QString bridgeErrorKind(const std::exception& error)
{
    if (dynamic_cast<const EOSError*>(&error))
        return QStringLiteral("EOSError");
    if (dynamic_cast<const EIBEScriptError*>(&error))
        return QStringLiteral("EIBEScriptError");
    return QString();
}

} // namespace qen
