#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <unordered_set>
#include <vector>

namespace qen {

class PackageScripts;
class ResultFolder;
class SourceFolder;
class TConnection;
class TUnitDataSet;
class WorkMonitor;

// The operator's commands as the batch runs them without a window: what a
// command would show in a box, or an outcome other than made, becomes the
// step's qen::Error. Small on purpose: each is where the batch meets a command.

// "2. Open" from `source` into `folder` on the given list; the copy is a
// throwaway one, left unflushed.
void openCopy(const SourceFolder& source, const ResultFolder& folder, TConnection& connection, TUnitDataSet& units,
              const QString& password, WorkMonitor& monitor);

// "4. Tạo file" for the list open on `folder`, keeping `master` out of reach;
// throws unless it made the package. `zipThreads` 0: one deflating thread per
// hardware thread.
void createPackage(const ResultFolder& folder, const SourceFolder& master, TConnection& connection, TUnitDataSet& units,
                   PackageScripts& scripts, const QString& password, WorkMonitor& monitor, unsigned zipThreads = 0);

// "4. Tạo file"'s compaction alone, for a copy that units start from and
// nobody unpacks: the list on `folder`'s working copy let go of, backed up,
// restored beside it, checked to hold `rows` units, and put in its place; no
// package, no flush (a throwaway copy in the scratch folder). Throws
// qen::Error when the copy does not come out whole.
void compactCopy(const ResultFolder& folder, TConnection& cnn, TUnitDataSet& units, PackageScripts& scripts,
                 const QString& password, int rows);

// The rows of `units` whose TT is not among `keep`.
std::vector<int> rowsOutside(const TUnitDataSet& units, const std::unordered_set<std::int64_t>& keep);

// The operator's text of a failure.
QString textOf(const std::exception& e);

} // namespace qen
