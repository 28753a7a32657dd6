#pragma once

namespace qen {

class ResultFolder;
class SourceFolder;

// Throws qen::Error when the result folder is the source folder (also through
// links or ".."), or the working copy would be the master file itself: the
// commands that change and rebuild the working copy must never reach the master.
void requireSeparateFolders(const SourceFolder& source, const ResultFolder& result);

} // namespace qen
