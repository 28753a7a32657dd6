#pragma once

#include <QString>

namespace qen {

// Throws qen::Error when the result folder is the source folder (also through
// links or ".."), or the working copy would be the master file itself: the
// commands that change and rebuild the working copy must never reach the master.
void requireSeparateFolders(const QString& sourceFolderText, const QString& resultFolderText);

} // namespace qen
