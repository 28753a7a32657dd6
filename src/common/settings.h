#pragma once

#include <QString>

namespace qen {

// The program's settings file: "qen10lic.ini" beside the executable.
// Passwords read from it are never logged, shown or put into an error text.
class Settings {
public:
    // The file beside the running executable.
    static QString defaultPath();

    explicit Settings(QString path = defaultPath());

    QString connectionPassword() const;
    QString scriptPassword() const;

private:
    QString value(const QString& key) const;
    QString path_;
};

} // namespace qen
