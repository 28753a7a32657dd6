#pragma once

#include "command_outcome.h"

#include <QString>

namespace qen {

class LogSink;
class PackageScripts;
class TConnection;
class TUnitDataSet;
class WorkMonitor;
class Zipper;

// "4. Tạo file": releases the working copy, compacts it by a backup and a
// restore, packs it into the package beside it and removes the backup.
//
// The data is never put at risk: the working copy is replaced only by a
// restore that completed, the backup is removed only once the package holds
// the compacted copy, and every failure ends the log with a line saying that
// no package was made and which file holds the data. The restored copy is
// opened and checked before it replaces the working copy; the package is
// written under a temporary name, read back, flushed and only then renamed
// into place. "Đã thực hiện xong!" is written only once the package, the
// compacted working copy and the folder's names are on the device, and the
// outcome is then Made.
//
// In two steps for a worker thread: release() on the list's thread, then
// makePackage() on any one thread; run() does both in a row.
class CreatePackageCommand {
public:
    struct Context {
        QString resultFolderText;
        QString sourceFolderText; // to keep the master out of reach
        TConnection& connection;  // the list's, on the working copy
        TUnitDataSet& units;      // the list, closed before the engine takes the file
        PackageScripts& scripts;  // used by makePackage() alone
        Zipper& zipper;
        LogSink& log;
        QString connectionPassword;
        WorkMonitor* monitor = nullptr; // told of progress; none for no one
    };

    explicit CreatePackageCommand(Context context);

    // Nothing before "2. Open" nor after a finished run.
    CommandOutcome run();

    // The checks, the result folder, and the working copy let go of: what was
    // typed into the list is saved first (a failed post stops here). False
    // when the list is closed: nothing to do.
    bool release();
    // Made, or Failed with the log's last line when a script failed or the
    // working copy could not be replaced; throws qen::Error for what the
    // error box shows, after the log's line saying no package was made.
    CommandOutcome makePackage();

private:
    QString path(const QString& fileName) const;
    void removeLeftovers();
    bool backUp();
    bool restore();
    void checkRestored();
    bool replaceWorkingCopy();
    void pack();
    void flushWithProgress(const QString& file);
    void notMade(const QString& why);
    void removeStalePackage();

    Context c_;
    QString working_;
    QString backup_;
    QString restored_;
    CommandOutcome outcome_;
};

} // namespace qen
