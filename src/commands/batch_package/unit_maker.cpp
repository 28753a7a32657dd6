/*
 * Makes a unit's folder or a group copy through the same chain: empty staging, open a copy there,
 * delete the unwanted rows, build the package. Both set a scope guard before the first step and
 * dismiss it once the result stands, so an exception on the way clears up. They part at the end: a
 * unit is moved to its own folder, a group copy stays in staging.
 */
#include "unit_maker.h"

#include "connection.h"
#include "dataset.h"
#include "errors.h"
#include "transaction.h"
#include "unit_folder.h"
#include "unit_job.h"
#include "table_triggers.h"
#include "unit_steps.h"
#include "unit_to_keep.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>

namespace qen {

namespace {

using F = TUnitDataSet::Field;

// What a killed run left there goes first.
void makeEmptyFolder(const QString& folder)
{
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("không tạo được thư mục %1").arg(folder));
}

// "3.1" keeping the unit as the copy holds it (the first row of its TT).
UnitToKeep unitToKeep(const TUnitDataSet& units, std::int64_t tt)
{
    for (int r = 0; r < units.rowCount(); ++r) {
        // A row without a TT would read as 0, so it is passed over before the comparison.
        const QVariant value = units.value(r, F::TT);
        if (value.isValid() && value.toLongLong() == tt)
            return {tt, units.value(r, F::TEN_CQ1).toString(), units.value(r, F::TEN_CQ2).toString()};
    }
    throw Error(QStringLiteral("file gốc không có đơn vị TT = %1").arg(tt));
}

} // namespace

void makeUnit(const UnitJob& job, PackageScripts& scripts, WorkMonitor& monitor)
{
    // Read before anything is made: after placeUnit has created the folder it would look like one
    // that was there before, and discardUnit removes whole only a folder made for this unit.
    const bool existed = QFileInfo(job.unitFolder).isDir();
    // Whatever fails, a package renamed into place in staging included.
    auto cleanUp = qScopeGuard([&] { discardUnit(job.stagingFolder, job.unitFolder, existed); });
    makeEmptyFolder(job.stagingFolder);
    {
        // This block destroys the dataset, transaction and connection, in that order, before
        // placeUnit moves the files.
        TConnection cnn;
        TTransaction trans(cnn);
        TUnitDataSet units(cnn, trans);
        openCopy(job.sourceFolder, job.stagingFolder, cnn, units, job.connectionPassword, monitor);
        // All at once: the copy is of no use half-pruned.
        units.removeRowsAtOnce(rowsDeletedToKeep(units, unitToKeep(units, job.tt)));
        createPackage(job.stagingFolder, job.masterFolder, cnn, units, scripts, job.connectionPassword, monitor,
                      job.zipThreads);
    }
    placeUnit(job.stagingFolder, job.unitFolder);
    cleanUp.dismiss();
}

void makeGroupCopy(const UnitJob& job, PackageScripts& scripts, WorkMonitor& monitor,
                   const std::function<void(const QByteArray& key, const QString& value)>& note)
{
    auto cleanUp = qScopeGuard([&] { QDir(job.stagingFolder).removeRecursively(); });
    makeEmptyFolder(job.stagingFolder);
    TConnection cnn;
    TTransaction trans(cnn);
    TUnitDataSet units(cnn, trans);
    QElapsedTimer step;
    step.start();
    const auto noteTime = [&](const QByteArray& key) {
        // The timer restarts after each note, so a note covers its own step: 1234567890 ns gives
        // "1.235". The trigger query counts in cut-seconds.
        note(key, QString::number(static_cast<double>(step.nsecsElapsed()) / 1e9, 'f', 3));
        step.start();
    };
    openCopy(job.sourceFolder, job.stagingFolder, cnn, units, job.connectionPassword, monitor);
    noteTime("copy-seconds");
    if (job.firstCopy) {
        if (const int triggers = userTriggerCount(cnn, trans, QStringLiteral("DMDV")); triggers > 0) {
            note("triggers", QString::number(triggers));
            // The uncut copy is the result here, so the guard must not remove it.
            cleanUp.dismiss();
            return;
        }
    }
    units.removeRowsAtOnce(rowsOutside(units, {job.group.begin(), job.group.end()}));
    noteTime("cut-seconds");
    createPackage(job.stagingFolder, job.masterFolder, cnn, units, scripts, job.connectionPassword, monitor,
                  job.zipThreads);
    noteTime("compaction-seconds");
    cleanUp.dismiss();
}

} // namespace qen
