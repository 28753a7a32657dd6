#pragma once

#include "commands/batch_package/batch_scratch.h"
#include "commands/batch_package/unit_worker_process.h"
#include "common/result_folder.h"
#include "common/source_folder.h"
#include "common/step_clock.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace qen {

namespace platform {
struct FileIdentity;
}
class LogSink;
class UnitWorkerProcess;
struct UnitJob;
class WorkMonitor;

// "Tạo file cho từng đơn vị đang hiện…": for each unit given, a folder named
// by its TT inside the result folder, holding the working copy and the package
// that "2. Open", "3.1" keeping that unit and "4. Tạo file" would leave there.
//
// The master is copied once into a scratch folder inside the result folder,
// cut down to the given units in one transaction and compacted; each unit is
// then made from that small copy, so a unit costs what its package holds, not
// what the master holds. Every copy is made by a worker process
// (qen10lic-unit-worker), many side by side: the embedded engine runs only about
// two backups or restores at once inside one process, however many threads
// start them. With many units (groupAbove), workers first make group copies of
// the scratch copy, each cut down to about the square root of the units, and
// each unit starts from its group's copy. A worker makes one copy or unit
// after another in its one process, as long as there are jobs for it: one
// start of the process and its engine for many units. Deleting other units first is the
// same as deleting them with the unit's own "3.1" only while a deletion does
// nothing but remove its row: a DMDV with triggers takes the plain way, from
// the master for every unit, and the log says so.
//
// The master, the result folder's own working copy and a unit folder that
// already holds a working copy (work done by hand, skipped) are never touched.
// A unit is made in the scratch folder and put in place once finished; a unit
// that fails (its worker crashed, killed, hung or answering out of form among
// them) leaves nothing of its own behind and does not stop the others. The log
// gets a start line, one line per unit, in the units' order, and a summary.
//
// The calling thread only waits on the workers' pipes and reports through the
// log and the monitor; no worker outlives run().
class BatchPackageCommand {
public:
    // A unit is taken from the master by its TT: the names the list shows may
    // have been edited in the working copy.
    struct Unit {
        std::int64_t tt = 0;
    };
    struct Context {
        SourceFolder source;      // txtPathS
        ResultFolder result;      // txtPath
        std::vector<Unit> units;  // as the list shows them
        LogSink& log;
        WorkMonitor& monitor; // Esc: no new unit is started, those under way end
        QString connectionPassword;
        // Empty: the program's own (unitWorkerProgram()).
        QString workerProgram = {};
        QString scriptPassword = {};
        unsigned workers = 0; // side by side; 0: as many as the machine holds (unitWorkerCount)
        // A worker silent this long is taken for hung, stopped, and its unit failed.
        int quietLimitSeconds = kWorkerQuietLimitSeconds;
        // Group copies are made when the scratch copy is larger than this;
        // below -1 (the default): kGroupCopiesAboveBytes.
        std::int64_t groupAboveBytes = -1;
    };
    // Where the time went, for the benchmark.
    struct Times {
        double scratchCopy = 0;
        double cut = 0;
        double compaction = 0;
        double units = 0;
    };
    struct Outcome {
        int made = 0;
        int failed = 0;
        int skipped = 0;
        bool stopped = false;
        unsigned workers = 0;
        Times times;
        // The room the batch saw it needs and what the device had, in bytes;
        // noRoom: too little, and no unit was made.
        std::int64_t roomNeeded = 0;
        std::int64_t roomFree = 0;
        bool noRoom = false;
        std::int64_t unitFolderBytes = 0; // of the first unit, made before the others
        std::int64_t scratchCopyBytes = 0;
        int groupCopies = 0;
    };

    // Chosen by measurement (docs/batch.md): from about this size of the
    // scratch copy on, copying and cutting it for every unit costs more than
    // making group copies first.
    static constexpr std::int64_t kGroupCopiesAboveBytes = std::int64_t(6) << 20;

    // The room a batch needs on the result folder's device beside what it
    // holds already (the scratch copy): each unit's folder, and while it runs
    // what the units under way and the group copies hold.
    static std::int64_t roomNeeded(std::int64_t units, std::int64_t unitFolderBytes, std::int64_t scratchBytes,
                                   unsigned workers, int groupCopies);
    // The one line that says a device cannot hold the batch, both figures in it.
    static QString noRoomLine(const QString& folder, std::int64_t needed, std::int64_t free, int units);

    explicit BatchPackageCommand(Context context);

    // Refuses with qen::Error, before anything is made, an empty or unusable
    // result folder, the source folder as result folder, a master that is no
    // file, no units, a TT that two units share (they cannot share a folder),
    // and a worker program that is not there.
    Outcome run();

    // Where a unit's files go.
    static QString unitFolderName(std::int64_t tt);

private:
    struct Source;
    struct Result {
        bool made = false;
        QString error; // when not made
    };
    struct Running;
    struct Group;
    struct NextJob;
    void check() const;
    std::vector<int> sortOut();
    Source prepareSource(const std::vector<int>& todoRows);
    void stopIfQuiet(UnitWorkerProcess& worker) const;
    void makeUnits(const std::vector<int>& todoRows, const Source& source, unsigned zipThreads);
    std::unique_ptr<UnitWorkerProcess> runAlone(const UnitJob& job, bool& stopped);
    bool makeFirstUnit(int k, const Source& source, unsigned zipThreads);
    void placeFirstUnit(int k);
    QString firstUnitFolder() const;
    bool roomFor(std::int64_t needed, int units);
    std::vector<Group> groupsOf(const std::vector<int>& todoRows, const Source& source) const;
    UnitJob unitJob(int k, const QString& sourceFolder, unsigned zipThreads) const;
    UnitJob groupJob(const Group& group, const Source& source, unsigned zipThreads) const;
    void start(int k, const QString& sourceFolder, unsigned zipThreads, std::vector<Running>& running);
    void handOn(Running& worker, const NextJob& job, std::vector<Group>& groups, const Source& source,
                unsigned zipThreads);
    void startGroup(int g, std::vector<Group>& groups, const Source& source, unsigned zipThreads,
                    std::vector<Running>& running);
    void waitForWorkers(std::vector<Running>& running, std::vector<Group>& groups);
    void finish(int k, Result r);
    std::optional<platform::FileIdentity> stagingFor(UnitJob& job);
    static void takeBackMadeFolder(const QString& folder, const platform::FileIdentity& staging);
    void reportInOrder(int upTo = -1);
    void sayHowLong();
    void reportTheRest();
    void summarize();

    QString scratchFolder() const;
    QString firstCopyFolder() const;
    QString unitFolder(std::int64_t tt) const;

    Context c_;
    BatchScratch scratch_;
    // The run's state: what is skipped, each unit's result once over, how
    // many lines are out, the counts so far.
    std::unordered_set<std::int64_t> skipped_;
    std::vector<std::optional<Result>> results_;
    int reported_ = 0;
    Outcome out_;
    StepClock clock_;    // since the run began
    StepClock sinceSaid_; // since the log last said for how long
};

} // namespace qen
