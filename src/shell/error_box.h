#pragma once

#include <QString>

#include <exception>

namespace qen {

// Texts of the boxes that show errors, built the way the operator knows them.

// The executable's file name up to its first full stop, the first letter
// as it is and the rest in lower case: "QuanLyLicense" -> "Quanlylicense".
QString applicationTitle(const QString& executableFileName);
// The same for the running executable.
QString applicationTitle();

// The running executable's file name.
QString executableFileName();

// A full stop is added unless the text is empty or already ends in "." or in
// a character of lower code (space, "!", comma, hyphen, ")" and the like).
QString withFullStop(const QString& text);

// The error's class name without its namespaces ("EOSError").
QString exceptionKind(const std::exception& error);
// What the operator is told: a qen::Error's text, otherwise what().
QString exceptionText(const std::exception& error);

// "Exception <kind> in module <module> at <address>." CR LF and the text with its full stop.
QString applicationErrorText(const QString& kind, const QString& module, const void* address,
                             const QString& text);

// "Runtime error <code> at <8 hex digits>".
QString runtimeErrorText(int code, const void* address);

inline const QString kApplicationErrorTitle = QStringLiteral("Application Error");
inline const QString kErrorTitle = QStringLiteral("Error");

} // namespace qen
