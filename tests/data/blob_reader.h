#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace qen::test {

// The bytes of DULIEU for one TT, read through a connection of its own
// (attachments inside one process do not lock each other out).
QByteArray readBlob(const QString& databasePath, std::int64_t tt);

} // namespace qen::test
