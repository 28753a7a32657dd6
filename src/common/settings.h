#pragma once

#include <QString>

namespace qen {

// The program's settings file: "qen10lic.ini" beside the executable, or the
// package's file under /etc for a program installed in /usr/bin; on Windows
// %ProgramData%\qen10lic\qen10lic.ini or the one beside the executable.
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
    // The file for the running executable. On Windows: pathFor(its folder,
    // %ProgramData%).
    static QString defaultPath();
    // Windows: "<machineFolder>\qen10lic\qen10lic.ini", where the installer
    // keeps it, when it is there; else "qen10lic.ini" beside the executable
    // when there is one (a folder copied whole); beside the executable when
    // machineFolder is empty. With neither, the machine's file is named.
    static QString pathFor(const QString& executableFolder, const QString& machineFolder);
    // The file for an executable in that folder: below the same root as the
    // installed layout when the folder is the install's bin folder under some
    // root ("/" when installed, a staging folder when unpacked), beside it otherwise.
    static QString pathFor(const QString& executableFolder);

    explicit Settings(QString path = defaultPath());

    QString connectionPassword() const;
    QString scriptPassword() const;

    // Reads the whole file, so that a fault in it shows at start-up rather
    // than as a changed value later: also refuses a key the program does not
    // know and an empty password. Throws qen::Error.
    void check() const;

private:
    QString value(const QString& section, const QString& key, bool strict = false) const;
    QString path_;
};

} // namespace qen
