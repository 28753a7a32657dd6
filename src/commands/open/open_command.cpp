#include "commands/open/open_command.h"

#include "common/made_files.h"

#include "data/client_library.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "common/dialogs.h"
#include "common/errors.h"
#include "commands/open/file_copy.h"
#include "common/engine_folder.h"
#include "common/engine_process.h"
#include "common/log_sink.h"
#include "common/progress_lines.h"
#include "commands/open/regular_file.h"
#include "common/result_folder.h"
#include "common/separate_folders.h"
#include "common/source_folder.h"
#include "common/work_monitor.h"
#include "common/working_copy_claim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qen {

namespace {

// The copy's progress lines, at least every few seconds while it moves, are
// the monitor's signs of life too: a batch worker copying a large master to
// a slow device is busy, not hung.
class PulsingLog final : public LogSink {
public:
    PulsingLog(LogSink* log, WorkMonitor& monitor) : log_(log), monitor_(monitor) {}
    void appendLine(const QString& line) override
    {
        if (log_)
            log_->appendLine(line);
        monitor_.pulse();
    }

private:
    LogSink* log_;
    WorkMonitor& monitor_;
};

} // namespace

void runOpenCommand(const SourceFolder& source, const ResultFolder& result, TConnection& connection,
                    TUnitDataSet& units, Dialogs& dialogs, const QString& password, WorkMonitor& monitor, LogSink* log,
                    bool throwaway)
{
    OpenJob job = OpenJob::check(source, result, units, dialogs);
    if (throwaway)
        job.makeThrowawayCopy();
    units.close();
    PulsingLog lines(log, monitor);
    const CommandOutcome outcome = job.prepare(connection, units, password, &lines, &monitor);
    if (outcome.isFailed()) {
        dialogs.showMessage(outcome.why);
        throw SilentAbort();
    }
    job.finish(units, &lines);
}

OpenJob OpenJob::check(const SourceFolder& source, const ResultFolder& result, TUnitDataSet& units,
                       Dialogs& dialogs, WorkingCopyClaim* claim)
{
    // Closing the list later must not drop what was typed into it.
    if (units.active())
        units.checkBrowseMode();

    OpenJob job;
    job.masterPath_ = source.master();
    job.workingPath_ = result.workingCopy();

    // The prune and package commands change and rebuild the working copy, so
    // it must never be the master.
    requireSeparateFolders(source, result);
    // Before anything is copied: the engine could not open the copy.
    requireEngineLockRoom();
    const QFileInfo master(job.masterPath_);
    requireEngineFolder(result, {}, master.isFile() && !QFileInfo::exists(job.workingPath_) ? master.size() : -1);

    const QString notAFile = notARegularFile(job.masterPath_);
    bool told = true;
    if (!notAFile.isEmpty())
        dialogs.showMessage(QStringLiteral("File gốc %1 %2, không phải file dữ liệu; không sao chép được.")
                                .arg(job.masterPath_, notAFile));
    else if (!QFileInfo::exists(job.masterPath_))
        dialogs.showMessage(QStringLiteral("File: ") + job.masterPath_ + QStringLiteral(" không có!"));
    else
        told = false;
    // Without a master nor a working copy there is nothing to open: the
    // message said why, and no folder is made for nothing.
    if (told && !QFileInfo::exists(job.workingPath_))
        throw SilentAbort();

    job.resultFolder_ = result.text();
    if (job.resultFolder_.isEmpty())
        throw Error(QStringLiteral("Unable to create directory"));
    // Last of the checks, so that one that stops the command leaves the list
    // open where it was claimed; a second window on the folder changes nothing.
    if (claim)
        claim->claim(result);
    job.claim_ = claim;
    // Work done on an existing working copy is kept.
    job.copy_ = !told && !QFileInfo::exists(job.workingPath_);
    return job;
}

CommandOutcome OpenJob::prepare(TConnection& connection, TUnitDataSet& units, const QString& password, LogSink* log,
                                WorkMonitor* monitor)
{
    connection.close();
    if (!QFileInfo(resultFolder_).isDir()) {
        QDir().mkpath(resultFolder_); // a failure shows as the missing working copy below
        if (claim_)
            claim_->claim(ResultFolder(resultFolder_));
    }

    // What a killed "4. Tạo file" recorded as its own goes, and nothing else;
    // one held by another program is said, and waits for the next run.
    if (const QString failed = MadeFilesRecord::removeLeftovers(resultFolder_); !failed.isEmpty() && log)
        log->appendLine(QStringLiteral("Lỗi: ") + failed);

    if (copy_) {
        if (log) {
            log->appendLine(QStringLiteral("Đang chép %1 sang %2...").arg(masterPath_, workingPath_));
            ProgressLines lines(*log, QStringLiteral("Đang chép %1%..."), ProgressLines::kEveryMs,
                                ProgressLines::Quarters::Yes, monitor);
            bool flushing = false;
            copyFileNoReplace(masterPath_, workingPath_, [&](qint64 done, qint64 total) {
                if (done < total) {
                    lines.report(done, total);
                } else if (!flushing) {
                    flushing = true; // the last piece and the folder's new name
                    log->appendLine(QStringLiteral("Đang ghi xuống thiết bị..."));
                }
            }, throwaway_);
        } else {
            copyFileNoReplace(masterPath_, workingPath_, {}, throwaway_);
        }
    }

    if (!QFileInfo::exists(workingPath_))
        return CommandOutcome::failed(QStringLiteral("File: ") + workingPath_ + QStringLiteral(" không có"));

    connection.setClientLibrary(kClientLibraryName);
    connection.setDatabase(workingPath_);
    connection.setPassword(password);
    connection.open();
    rows_ = units.readRows();
    return CommandOutcome::made();
}

void OpenJob::finish(TUnitDataSet& units, LogSink* log)
{
    units.openWith(std::move(rows_));
    rows_ = UnitRowList();
    if (log)
        log->appendLine(QStringLiteral("Danh sách có %1 đơn vị.").arg(units.storedRowCount()));
}

} // namespace qen
