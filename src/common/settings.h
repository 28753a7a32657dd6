#pragma once

#include <QString>

namespace qen {

// The program's settings file: "qen10lic.ini" beside the executable, or the
// package's file under /etc for a program installed in /usr/bin.
// Passwords read from it are never logged, shown or put into an error text.
class Settings {
public:
    // The file for the running executable.
    static QString defaultPath();
    // The file for an executable in that folder: below the same root as the
    // installed layout when the folder is the install's bin folder under some
    // root ("/" when installed, a staging folder when unpacked), beside it otherwise.
    static QString pathFor(const QString& executableFolder);

    explicit Settings(QString path = defaultPath());

    QString connectionPassword() const;
    QString scriptPassword() const;

private:
    QString value(const QString& key) const;
    QString path_;
};

} // namespace qen
