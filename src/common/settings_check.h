#pragma once

#include <QString>

namespace qen {

// The settings file as start-up needs it: a readable file that gives both
// passwords and nothing else. Throws qen::Error naming the file and what is
// wrong with it, so the program never runs on a guessed value.
void checkSettingsFile(const QString& path);

} // namespace qen
