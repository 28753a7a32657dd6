#pragma once

#include <QString>
#include <QStringList>

namespace qen {

// A statement with :NAME parameters as the engine takes it: each parameter
// replaced by "?", the names kept in order of appearance.
struct PositionalSql {
    QString sql;
    QStringList names;
};

// Quoted strings and identifiers are left alone.
PositionalSql toPositional(const QString& sql);

} // namespace qen
