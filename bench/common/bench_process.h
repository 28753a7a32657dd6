#pragma once

#include <QString>
#include <QStringList>

namespace qen::bench {

// Runs a stock tool to its end, its output discarded; throws when it fails.
void runProcess(const QString& program, const QStringList& arguments);

// Replaces `to` with a copy of `from`; throws when it cannot.
void copyFresh(const QString& from, const QString& to);

} // namespace qen::bench
