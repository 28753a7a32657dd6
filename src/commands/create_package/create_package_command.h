#pragma once

#include "common/command_outcome.h"
#include "common/errors.h"
#include "common/log_sink.h"
#include "common/result_folder.h"
#include "common/source_folder.h"

#include <QString>

#include <atomic>
#include <functional>
#include <future>
#include <latch>
#include <mutex>
#include <optional>

namespace qen {

class CompactionEngine;
class PackageScripts;
class TConnection;
class TUnitDataSet;
class WorkMonitor;
class Zipper;

// "4. Tạo file": releases the working copy, compacts it by a backup and a
// restore, packs it into the package beside it and removes the backup.
//
// The data is never put at risk: the working copy is replaced only by a
// restore that completed, was checked and is on the device; the backup is
// removed only once the restored copy is checked (the working copy, untouched
// until that copy replaces it, holds the data meanwhile); and
// every failure ends the log with a line saying that no package was made and
// which file holds the data. The restored copy is deflated while it goes to
// the device and takes the working copy's name; the package is written under
// a temporary name, read back, flushed and renamed into place only after the
// working copy is the one it holds. "Đã thực hiện xong!" is written only once the package, the compacted
// working copy and the folder's names are on the device and the backup is
// gone, and the outcome is then Made.
//
// In two steps for a worker thread: release() on the list's thread, then
// makePackage() on any one thread; run() does both in a row.
class CreatePackageCommand {
public:
    struct Context {
        ResultFolder result;
        SourceFolder source;      // to keep the master out of reach
        TConnection& connection;  // the list's, on the working copy
        TUnitDataSet& units;      // the list, closed before the engine takes the file
        PackageScripts& scripts;  // used by makePackage() alone
        Zipper& zipper;
        LogSink& log;
        QString connectionPassword;
        WorkMonitor* monitor = nullptr; // told of progress; none for no one
        // Where the backup, the restore and its check run; none: here, through `scripts`.
        CompactionEngine* engine = nullptr;
        // Told as each phase begins and ends (a bench times them); phases may overlap.
        std::function<void(const char* phase, bool begins)> phases = {};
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
    // The monitor the rest of the command reports to and takes its stop from
    // (Esc: the engine's worker is ended, the working copy kept as it was).
    void watchedBy(WorkMonitor* monitor) { c_.monitor = monitor; }
    CommandOutcome makePackage();

private:
    bool removeLeftovers();
    void restoreAsideWhereModesAreRefused();
    void bringRestoredOver();
    void dropAside();
    bool compact();
    static QString deviceFullNote(const QString& file);
    void flushRestored();
    bool replaceWorkingCopy(bool backupKept);
    // What became of the restored copy beside the deflate.
    struct CopyOutcome {
        enum class Failed { No, Flush, Rename, Folder } failed = Failed::No;
        std::optional<Error> error; // of Flush and Folder
        QString why;                // the system's words, of Rename
    };
    CopyOutcome putRestoredInPlace(std::latch& deflateHasIt);
    void deflate(const QString& partial, const std::atomic<bool>& stop, const std::function<void()>& opened);
    void flushWithProgress(const QString& file, bool pulse);
    void notMade(const QString& why);
    void removeStalePackage();
    // Waits, telling the monitor that the work goes on.
    template <class T>
    T waitFor(std::future<T>& work);

    // The log's lines come from more than one thread while the package is made.
    class LockedLog final : public LogSink {
    public:
        explicit LockedLog(LogSink& to) : to_(to) {}
        void appendLine(const QString& line) override;

    private:
        LogSink& to_;
        std::mutex lock_;
    };

    Context c_;
    LockedLog log_;
    const char* stepPhase_ = nullptr;
    QString working_;
    QString backup_;
    QString restored_;
    QString aside_; // where the restore runs when the result folder refuses its fchmod
    CommandOutcome outcome_;
};

} // namespace qen
