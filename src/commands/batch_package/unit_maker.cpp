#include "commands/batch_package/unit_maker.h"

#include "platform/file_system.h"
#include "platform/system_error_text.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "common/errors.h"
#include "common/result_folder.h"
#include "common/source_folder.h"
#include "data/transaction.h"
#include "commands/batch_package/unit_folder.h"
#include "commands/batch_package/unit_job.h"
#include "data/table_triggers.h"
#include "commands/batch_package/unit_steps.h"
#include "commands/prune/unit_to_keep.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace qen {

namespace {

using F = TUnitDataSet::Field;

// The job's folders, each resolved once for every step of the unit. The
// plain way copies from the master itself: one folder, resolved once.
struct JobFolders {
    explicit JobFolders(const UnitJob& job)
        : source(job.sourceFolder),
          master(job.masterFolder == job.sourceFolder ? source : SourceFolder(job.masterFolder)),
          staging(job.stagingFolder)
    {
    }
    SourceFolder source;
    SourceFolder master;
    ResultFolder staging;
};

// What a killed run left there goes first. A folder the batch made for the
// unit is kept, emptied: the batch knows it by its identity.
void makeEmptyFolder(const QString& folder)
{
    QDir dir(folder);
    if (dir.exists()) {
        for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            if (entry.isDir() && !entry.isSymLink()) {
                if (!QDir(entry.filePath()).removeRecursively())
                    throw Error(QStringLiteral("không dọn được %1: còn file không xoá được bên trong")
                                    .arg(entry.filePath()));
                continue;
            }
            QFile file(entry.filePath());
            if (!file.remove())
                throw Error(QStringLiteral("không dọn được %1: %2").arg(entry.filePath(), file.errorString()));
        }
        return;
    }
    if (const std::error_code error = platform::makeFolders(folder.toStdString()))
        throw Error(QStringLiteral("không tạo được thư mục %1: %2")
                        .arg(folder, QString::fromStdString(platform::systemText(error))));
}

// "3.1" keeping the unit as the copy holds it (the first row of its TT).
UnitToKeep unitToKeep(const TUnitDataSet& units, std::int64_t tt)
{
    for (int r = 0; r < units.rowCount(); ++r) {
        const QVariant value = units.value(r, F::TT);
        if (value.isValid() && value.toLongLong() == tt)
            return {tt, units.value(r, F::TEN_CQ1).toString(), units.value(r, F::TEN_CQ2).toString()};
    }
    throw Error(QStringLiteral("file gốc không có đơn vị TT = %1").arg(tt));
}

} // namespace

void makeUnit(const UnitJob& job, PackageScripts& scripts, WorkMonitor& monitor)
{
    const JobFolders folders(job);
    requireUnitJobPaths(job, folders.source, folders.master, folders.staging);
    // Whatever fails: placeUnit leaves the unit's folder as it found it.
    auto cleanUp = qScopeGuard([&] { discardUnit(folders.staging.text()); });
    makeEmptyFolder(folders.staging.text());
    {
        TConnection connection;
        TTransaction transaction(connection);
        TUnitDataSet units(connection, transaction);
        openCopy(folders.source, folders.staging, connection, units, job.connectionPassword, monitor);
        // All at once: the copy is of no use half-pruned.
        units.removeRowsAtOnce(rowsDeletedToKeep(units, unitToKeep(units, job.tt)));
        createPackage(folders.staging, folders.master, connection, units, scripts, job.connectionPassword, monitor,
                      job.zipThreads);
    }
    placeUnit(folders.staging.text(), job.unitFolder);
    cleanUp.dismiss();
}

void makeGroupCopy(const UnitJob& job, PackageScripts& scripts, WorkMonitor& monitor,
                   const std::function<void(const QByteArray& key, const QString& value)>& note)
{
    const JobFolders folders(job);
    requireUnitJobPaths(job, folders.source, folders.master, folders.staging);
    auto cleanUp = qScopeGuard([&] { QDir(folders.staging.text()).removeRecursively(); });
    makeEmptyFolder(folders.staging.text());
    TConnection connection;
    TTransaction transaction(connection);
    TUnitDataSet units(connection, transaction);
    QElapsedTimer step;
    step.start();
    const auto noteTime = [&](const QByteArray& key) {
        note(key, QString::number(static_cast<double>(step.nsecsElapsed()) / 1e9, 'f', 3));
        step.start();
    };
    openCopy(folders.source, folders.staging, connection, units, job.connectionPassword, monitor);
    noteTime("copy-seconds");
    if (job.firstCopy) {
        if (const int triggers = userTriggerCount(connection, transaction, QStringLiteral("DMDV")); triggers > 0) {
            note("triggers", QString::number(triggers));
            cleanUp.dismiss();
            return;
        }
    }
    units.removeRowsAtOnce(rowsOutside(units, {job.group.begin(), job.group.end()}));
    noteTime("cut-seconds");
    // No package: nobody unpacks a copy that units start from.
    compactCopy(folders.staging, connection, units, scripts, job.connectionPassword, units.rowCount());
    noteTime("compaction-seconds");
    note("copy-bytes", QString::number(QFileInfo(folders.staging.workingCopy()).size()));
    cleanUp.dismiss();
}

} // namespace qen
