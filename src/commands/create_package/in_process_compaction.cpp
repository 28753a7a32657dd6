#include "commands/create_package/in_process_compaction.h"

#include "commands/create_package/package_check.h"
#include "commands/create_package/script_watch.h"
#include "common/errors.h"
#include "scripts/package_scripts.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace qen {

InProcessCompaction::InProcessCompaction(PackageScripts& scripts, QString connectionPassword)
    : scripts_(scripts), connectionPassword_(std::move(connectionPassword))
{
}

CompactionEngine::Result InProcessCompaction::compact(const Files& files, LogSink& log, WorkMonitor*)
{
    ScriptWatch watch(log, files.backup);
    LogSink& before = scripts_.redirectLog(watch.lines());
    const auto restoreLog = qScopeGuard([&] { scripts_.redirectLog(before); });

    stepStarts(Step::BackUp);
    scripts_.RunBackupScript(files.working, files.backup);
    if (scripts_.lastRunFailed() || !QFileInfo::exists(files.backup))
        return {false, Step::BackUp, {}};

    // Beside the working copy, which it replaces only once it is whole.
    stepStarts(Step::Restore);
    watch.watchFile(files.restored);
    scripts_.RunRestoreScript(files.backup, files.restored);
    if (scripts_.lastRunFailed() || !QFileInfo::exists(files.restored))
        return {false, Step::Restore, {}};

    stepStarts(Step::Check);
    try {
        checkDatabaseOpens(files.restored, connectionPassword_);
    } catch (const Error& e) {
        return {false, Step::Check, e.text()};
    }
    return {true, Step::Check, {}};
}

} // namespace qen
