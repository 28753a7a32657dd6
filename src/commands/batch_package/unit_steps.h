#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <unordered_set>
#include <vector>

namespace qen {

class PackageScripts;
class TConnection;
class TUnitDataSet;
class WorkMonitor;

// The operator's commands as the batch runs them without a window: what a
// command would show in a box, or an outcome other than made, becomes the
// step's qen::Error. Small on purpose: each is where the batch meets a command.

// "2. Open" from `sourceFolder` into `folder` on the given list.
void openCopy(const QString& sourceFolder, const QString& folder, TConnection& cnn, TUnitDataSet& units,
              const QString& password, WorkMonitor& monitor);

// "4. Tạo file" for the list open on `folder`; throws unless it made the package.
// `zipThreads` 0: one deflating thread per hardware thread.
void createPackage(const QString& folder, const QString& sourceFolder, TConnection& cnn, TUnitDataSet& units,
                   PackageScripts& scripts, const QString& password, WorkMonitor& monitor, unsigned zipThreads = 0);

// The rows of `units` whose TT is not among `keep`.
std::vector<int> rowsOutside(const TUnitDataSet& units, const std::unordered_set<std::int64_t>& keep);

// The operator's text of a failure.
QString textOf(const std::exception& e);

} // namespace qen
