#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

namespace qen {

class LogSink;
class PackageScripts;
class TIBEScriptComponent;
class WorkMonitor;

// "Tạo file cho từng đơn vị đang hiện…": for each unit given, a folder named
// by its TT inside the result folder, holding the working copy and the package
// that "2. Open", "3.1" keeping that unit and "4. Tạo file" would leave there.
//
// The master is copied once into a scratch folder inside the result folder,
// cut down to the given units in one transaction and compacted; each unit's
// copy is then made from that small copy, so a unit costs what its package
// holds, not what the master holds. Deleting other units first is the same as
// deleting them with the unit's own "3.1" only while a deletion does nothing
// but remove its row: a DMDV with triggers takes the plain way, from the
// master for every unit, and the log says so.
//
// The master, the result folder's own working copy and a unit folder that
// already holds a working copy (work done by hand, skipped) are never touched.
// A unit that fails leaves nothing of its own behind and does not stop the
// others. The log gets a start line, one line per unit, in the units' order,
// and a summary.
//
// Given a way to make bridges, several units are made side by side, each on a
// thread of its own with a bridge and scripts of its own (the engine's time
// per unit is mostly its own work on one core), while the calling thread
// writes the log and watches the monitor for a stop. Without one,
// one unit after the other through `scripts`. Call from one thread (the window runs it on its worker).
class BatchPackageCommand {
public:
    // A unit is taken from the master by its TT: the names the list shows may
    // have been edited in the working copy.
    struct Unit {
        std::int64_t tt = 0;
    };
    struct Context {
        QString sourceFolderText; // txtPathS
        QString resultFolderText; // txtPath
        std::vector<Unit> units;  // as the list shows them
        PackageScripts& scripts;
        LogSink& log;
        WorkMonitor& monitor; // Esc stops the run after the current unit
        QString connectionPassword;
        // Units side by side: a fresh bridge for each thread, and the script
        // password for the scripts over it. None: one unit after the other.
        std::function<std::unique_ptr<TIBEScriptComponent>()> newBridge = {};
        QString scriptPassword = {};
        unsigned threads = 0; // 0: one per hardware thread, at most kMaxThreads
    };
    static constexpr unsigned kMaxThreads = 8;
    struct Outcome {
        int made = 0;
        int failed = 0;
        int skipped = 0;
        bool stopped = false;
    };

    explicit BatchPackageCommand(Context context);

    // Refuses with qen::Error, before anything is made, an empty or unusable
    // result folder, the source folder as result folder, a master that is no
    // file, no units, and a TT that two units share (they cannot share a folder).
    Outcome run();

    // Where a unit's files go.
    static QString unitFolderName(std::int64_t tt);

private:
    struct Source;
    void check() const;
    struct Result;
    Source prepareSource(const std::unordered_set<std::int64_t>& todo);
    void makeUnit(const Unit& unit, const Source& source, PackageScripts& scripts, WorkMonitor& monitor,
                  unsigned zipThreads);
    Result attempt(const Unit& unit, const Source& source, PackageScripts& scripts, WorkMonitor& monitor,
                   unsigned zipThreads);
    void makeSideBySide(const std::vector<int>& todo, const Source& source, unsigned threads,
                        std::vector<std::optional<Result>>& results, std::mutex& guard,
                        const std::function<void()>& report);

    Context c_;
    QString resultFolder_;
};

} // namespace qen
