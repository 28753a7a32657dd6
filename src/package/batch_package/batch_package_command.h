#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace qen {

class LogSink;
class PackageScripts;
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
// others. The log gets a start line, one line per unit and a summary.
// Main thread only; the scripts pump window events through the monitor.
class BatchPackageCommand {
public:
    struct Unit {
        std::int64_t tt = 0;
        QString name1;
        QString name2;
    };
    struct Context {
        QString sourceFolderText; // txtPathS
        QString resultFolderText; // txtPath
        std::vector<Unit> units;  // as the list shows them
        PackageScripts& scripts;
        LogSink& log;
        WorkMonitor& monitor; // Esc stops the run after the current unit
        QString connectionPassword;
    };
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
    Source prepareSource(const std::vector<const Unit*>& todo);
    void makeUnit(const Unit& unit, const Source& source);

    Context c_;
    QString resultFolder_;
};

} // namespace qen
