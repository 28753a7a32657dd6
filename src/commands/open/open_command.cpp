#include "open_command.h"

#include "client_library.h"
#include "connection.h"
#include "dataset.h"
#include "dialogs.h"
#include "errors.h"
#include "file_copy.h"
#include "log_sink.h"
#include "progress_lines.h"
#include "regular_file.h"
#include "result_path.h"
#include "separate_folders.h"
#include "work_monitor.h"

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

void runOpenCommand(const QString& sourceFolderText, const QString& resultFolderText, TConnection& cnn,
                    TUnitDataSet& qdmdv, Dialogs& dialogs, const QString& password, WorkMonitor& monitor,
                    LogSink* log)
{
    OpenJob job = OpenJob::check(sourceFolderText, resultFolderText, qdmdv, dialogs);
    qdmdv.close();
    PulsingLog lines(log, monitor);
    const CommandOutcome outcome = job.prepare(cnn, qdmdv, password, &lines);
    if (outcome.isFailed()) {
        dialogs.showMessage(outcome.why);
        throw SilentAbort();
    }
    job.finish(qdmdv, &lines);
}

OpenJob OpenJob::check(const QString& sourceFolderText, const QString& resultFolderText, TUnitDataSet& units,
                       Dialogs& dialogs)
{
    // Closing the list later must not drop what was typed into it.
    if (units.active())
        units.checkBrowseMode();

    OpenJob job;
    job.masterPath_ = resultPath(sourceFolderText, kDatabaseFileName);
    job.workingPath_ = resultPath(resultFolderText, kDatabaseFileName);

    // The prune and package commands change and rebuild the working copy, so
    // it must never be the master.
    requireSeparateFolders(sourceFolderText, resultFolderText);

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

    job.resultFolder_ = trimFolderText(resultFolderText);
    if (job.resultFolder_.isEmpty())
        throw Error(QStringLiteral("Unable to create directory"));
    // Work done on an existing working copy is kept.
    job.copy_ = !told && !QFileInfo::exists(job.workingPath_);
    return job;
}

CommandOutcome OpenJob::prepare(TConnection& cnn, TUnitDataSet& units, const QString& password, LogSink* log)
{
    cnn.close();
    if (!QFileInfo(resultFolder_).isDir())
        QDir().mkpath(resultFolder_); // a failure shows as the missing working copy below

    if (copy_) {
        if (log) {
            log->appendLine(QStringLiteral("Đang chép %1 sang %2...").arg(masterPath_, workingPath_));
            ProgressLines lines(*log, QStringLiteral("Đang chép %1%..."));
            bool flushing = false;
            copyFileNoReplace(masterPath_, workingPath_, [&](qint64 done, qint64 total) {
                if (done < total) {
                    lines.report(done, total);
                } else if (!flushing) {
                    flushing = true; // the last piece and the folder's new name
                    log->appendLine(QStringLiteral("Đang ghi xuống thiết bị..."));
                }
            });
        } else {
            copyFileNoReplace(masterPath_, workingPath_);
        }
    }

    if (!QFileInfo::exists(workingPath_))
        return CommandOutcome::failed(QStringLiteral("File: ") + workingPath_ + QStringLiteral(" không có"));

    cnn.setClientLibrary(kClientLibraryName);
    cnn.setDatabase(workingPath_);
    cnn.setPassword(password);
    cnn.open();
    rows_ = units.readRows();
    return CommandOutcome::made();
}

void OpenJob::finish(TUnitDataSet& units, LogSink* log)
{
    units.openWith(std::move(rows_));
    rows_.clear();
    if (log)
        log->appendLine(QStringLiteral("Danh sách có %1 đơn vị.").arg(units.storedRowCount()));
}

} // namespace qen
