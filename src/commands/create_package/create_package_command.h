#pragma once

#include <QString>

#include <functional>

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
// compacted working copy and the folder's names are on the device.
class CreatePackageCommand {
public:
    struct Context {
        std::function<QString()> resultFolderText; // txtPath as it reads now
        std::function<QString()> sourceFolderText; // txtPathS, to keep the master out of reach
        TConnection& cnn;
        TUnitDataSet& qdmdv;
        PackageScripts& scripts;
        Zipper& Zip;
        LogSink& log;
        QString connectionPassword;
        // Given the chance to repaint while the package is written; none for no window.
        WorkMonitor* monitor = nullptr;
    };

    explicit CreatePackageCommand(Context context);

    // Returns normally when a script failure ended the command (the log says
    // so); throws qen::Error for what the error box shows.
    void run();

private:
    QString path(const QString& fileName) const;
    void notMade(const QString& why);
    void removeStalePackage();
    void reportPacking(qint64 done, qint64 total);

    Context c_;
    int reportedQuarter_ = 0;
};

} // namespace qen
