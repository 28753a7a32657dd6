#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace qen {

class PackageScripts;
class WorkMonitor;
struct UnitJob;

// Makes one unit's folder as the batch wants it: "2. Open" from the job's
// source into staging, every other unit deleted in one transaction (a
// throwaway copy is worth nothing half-pruned), the unchanged "4. Tạo file",
// then the finished folder put in place. Throws qen::Error with the unit's
// error; a unit that fails leaves what discardUnit leaves.
void makeUnit(const UnitJob& job, PackageScripts& scripts, WorkMonitor& monitor);

// Makes the job's group copy in its staging folder: "2. Open" from the job's
// source, every unit outside the group deleted in one transaction, compacted
// as "4. Tạo file" compacts, without a package. Throws qen::Error, and leaves
// no staging folder, when it fails. Notes the seconds of each step
// ("copy-seconds", "cut-seconds", "compaction-seconds") and the compacted
// copy's size ("copy-bytes"), and for the first copy the triggers of DMDV
// ("triggers"), which leave it uncut.
void makeGroupCopy(const UnitJob& job, PackageScripts& scripts, WorkMonitor& monitor,
                   const std::function<void(const QByteArray& key, const QString& value)>& note);

} // namespace qen
