#include "commands/create_package/in_process_compaction.h"

#include "commands/create_package/package_check.h"
#include "commands/create_package/script_watch.h"
#include "common/errors.h"
#include "platform/file_system.h"
#include "platform/system_error_text.h"
#include "scripts/package_scripts.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace qen {

InProcessCompaction::InProcessCompaction(PackageScripts& scripts, QString connectionPassword)
    : scripts_(scripts), connectionPassword_(std::move(connectionPassword))
{
}

namespace {

// A step the engine ended well whose file is not there: the device went away
// under it (a stick pulled out), and nothing else says so. Empty when it is there.
QString missingAfterStep(const QString& file)
{
    platform::FileStatus status;
    const std::error_code error = platform::pathStatus(file.toStdString(), status);
    if (!error)
        return {};
    return QStringLiteral("File %1 không có sau khi bộ máy dữ liệu làm xong: %2 (thiết bị có bị rút ra không?)")
        .arg(file, QString::fromStdString(platform::systemText(error)));
}

} // namespace

CompactionEngine::Result InProcessCompaction::compact(const Files& files, LogSink& log, WorkMonitor*)
{
    ScriptWatch watch(log, files.backup);
    LogSink& before = scripts_.redirectLog(watch.lines());
    const auto restoreLog = qScopeGuard([&] { scripts_.redirectLog(before); });

    stepStarts(Step::BackUp);
    scripts_.RunBackupScript(files.working, files.backup);
    if (scripts_.lastRunFailed()) // the engine's words are in the log
        return {false, Step::BackUp, {}};
    if (const QString gone = missingAfterStep(files.backup); !gone.isEmpty())
        return {false, Step::BackUp, gone};

    // Beside the working copy, which it replaces only once it is whole.
    stepStarts(Step::Restore);
    watch.watchFile(files.restored);
    scripts_.RunRestoreScript(files.backup, files.restored);
    if (scripts_.lastRunFailed())
        return {false, Step::Restore, {}};
    if (const QString gone = missingAfterStep(files.restored); !gone.isEmpty())
        return {false, Step::Restore, gone};

    stepStarts(Step::Check);
    try {
        checkDatabaseOpens(files.restored, connectionPassword_);
    } catch (const Error& e) {
        return {false, Step::Check, e.text()};
    }
    return {true, Step::Check, {}};
}

} // namespace qen
