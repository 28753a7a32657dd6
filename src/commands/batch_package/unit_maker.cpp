#include "commands/batch_package/unit_maker.h"

#include "platform/file_system.h"
#include "platform/own_folder.h"
#include "platform/system_error_text.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "common/errors.h"
#include "common/result_folder.h"
#include "common/source_folder.h"
#include "data/transaction.h"
#include "commands/batch_package/batch_scratch.h"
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

#include <optional>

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

std::string native(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

QString systemText(const std::error_code& e)
{
    return QString::fromStdString(platform::systemText(e));
}

// The job's staging folder, held open and emptied, never through a link: the
// very folder the batch made (its identity in the job), or one the worker
// makes now where nothing is. Inside a scratch folder of this user's, made
// here when missing.
class Staging {
public:
    explicit Staging(const UnitJob& job) : path_(job.stagingFolder)
    {
        const QFileInfo info(path_);
        const QString scratch = info.path();
        name_ = native(info.fileName());
        std::error_code e = platform::openOwnFolder(native(scratch), scratch_);
        if (e == std::errc::no_such_file_or_directory) {
            platform::OwnFolder result;
            e = platform::openFolderAsFound(native(QFileInfo(scratch).path()), result);
            if (e == std::errc::no_such_file_or_directory) {
                if (const std::error_code made = platform::makeFolders(native(QFileInfo(scratch).path())))
                    throw Error(QStringLiteral("không tạo được thư mục %1: %2").arg(QFileInfo(scratch).path(),
                                                                                 systemText(made)));
                e = platform::openFolderAsFound(native(QFileInfo(scratch).path()), result);
            }
            if (!e)
                e = platform::makeOwnFolderIn(result, native(kScratchFolderName), scratch_);
            if (e == std::errc::file_exists)
                e = platform::openOwnFolder(native(scratch), scratch_);
        }
        if (e)
            throw refused(scratch, e);
        if (job.stagingIdentity.isEmpty()) {
            e = platform::makeOwnFolderIn(scratch_, name_, folder_);
            if (e == std::errc::file_exists)
                throw Error(QStringLiteral("thư mục tạm %1 đã có mà không phải do lần chạy này tạo: không dùng và "
                                           "không xoá")
                                .arg(path_));
            if (e)
                throw platform::notOwnFolder(e) ? refused(path_, e)
                                                : Error(QStringLiteral("không tạo được thư mục %1: %2")
                                                            .arg(path_, systemText(e)));
            return;
        }
        platform::FileIdentity expected;
        BatchScratch::identityFromText(job.stagingIdentity, expected);
        if ((e = platform::openOwnFolderIn(scratch_, name_, folder_)))
            throw refused(path_, e);
        if (!(folder_.identity() == expected)) {
            folder_ = {};
            throw Error(QStringLiteral("thư mục tạm %1 không phải thư mục mà lần chạy này đã tạo: không dùng và "
                                       "không xoá gì trong đó")
                            .arg(path_));
        }
        if ((e = platform::emptyOwnFolder(folder_)))
            throw Error(QStringLiteral("không dọn được %1: %2").arg(path_, systemText(e)));
    }

    // Its name still leads to the folder held, which is let go of: it is
    // renamed into place next (Windows renames no folder held open).
    void requireInPlaceAndLetGo()
    {
        platform::OwnFolder now;
        const std::error_code e = platform::openOwnFolder(native(path_), now);
        if (e && !platform::notOwnFolder(e))
            throw Error(QStringLiteral("không mở được thư mục %1: %2").arg(path_, systemText(e)));
        if (e || !(now.identity() == folder_.identity()))
            throw Error(QStringLiteral("thư mục tạm %1 đã bị thay trong lúc làm: không dùng").arg(path_));
        letGo_ = folder_.identity();
        folder_ = {};
    }

    // What a failed unit leaves: nothing, and no folder, when the name still
    // leads to the one held; else the one held is emptied.
    void discard()
    {
        if (folder_.valid())
            platform::removeHeldFolderIn(scratch_, folder_);
        else if (letGo_)
            platform::removeOwnFolderIn(scratch_, name_, &*letGo_);
    }

private:
    static Error refused(const QString& path, const std::error_code& e)
    {
        return Error(platform::notOwnFolder(e) ? notOurFolderLine(path, e)
                                               : QStringLiteral("không dùng được thư mục %1: %2").arg(path, systemText(e)));
    }

    QString path_;
    std::string name_;
    platform::OwnFolder scratch_;
    platform::OwnFolder folder_;
    std::optional<platform::FileIdentity> letGo_;
};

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
    const JobFolders folders(job);
    requireUnitJobPaths(job, folders.source, folders.master, folders.staging);
    Staging staging(job);
    // Whatever fails: placeUnit leaves the unit's folder as it found it.
    auto cleanUp = qScopeGuard([&] { staging.discard(); });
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
    staging.requireInPlaceAndLetGo();
    placeUnit(folders.staging.text(), job.unitFolder);
    cleanUp.dismiss();
}

void makeGroupCopy(const UnitJob& job, PackageScripts& scripts, WorkMonitor& monitor,
                   const std::function<void(const QByteArray& key, const QString& value)>& note)
{
    const JobFolders folders(job);
    requireUnitJobPaths(job, folders.source, folders.master, folders.staging);
    Staging staging(job);
    auto cleanUp = qScopeGuard([&] { staging.discard(); });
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
