#pragma once

#include <QString>

namespace qen {

// The program's settings file: "qen10lic.ini" beside the executable.
// Passwords read from it are never logged, shown or put into an error text.
//
// The file: "[Section]" lines, "Key=value" lines, and comment lines that begin
// with ";" or "#". A value is taken as it stands, blanks at its ends removed,
// or written in double quotes to keep it whole: inside them \" is a quote and
// \\ a backslash. An unquoted value holding ";" is refused: other readers of
// such files take the rest for a comment, so the value looks cut. Errors name
// the file, the line and the key, never the value.
class Settings {
public:
    // The file beside the running executable.
    static QString defaultPath();

    explicit Settings(QString path = defaultPath());

    QString connectionPassword() const;
    QString scriptPassword() const;

    // Reads the whole file, so that a fault in it shows at start-up rather
    // than as a changed value later. Throws qen::Error.
    void check() const;

private:
    QString value(const QString& section, const QString& key) const;
    QString path_;
};

} // namespace qen
