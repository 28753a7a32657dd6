/*
 * Runs the interactive commands and the engine's scripts as silent steps of a worker's job,
 * turning what they would show or log into one thrown Error. openCopy comes first and leaves the
 * connection and dataset open on the working copy; the caller then cuts rows from it. After that,
 * createPackage builds a unit's files, or compactCopy shrinks a group copy by backup and restore.
 * While either runs, the scripts log into a local StepLog, which is searched for the engine's
 * error if the step fails.
 */
#include "commands/batch_package/unit_steps.h"

#include "commands/create_package/create_package_command.h"
#include "data/dataset.h"
#include "common/dialogs.h"
#include "common/errors.h"
#include "common/log_sink.h"
#include "commands/open/open_command.h"
#include "scripts/package_scripts.h"
#include "archive/zipper.h"
#include "common/result_path.h"
#include "data/connection.h"
#include "data/transaction.h"
#include "platform/file_system.h"
#include "platform/system_error_text.h"

#include <QFile>
#include <QFileInfo>

#include <QStringList>

namespace qen {

namespace {

// A command's own lines: of the engine's progress only the outcome is wanted.
class StepLog final : public LogSink {
public:
    void appendLine(const QString& line) override { lines << line; }
    QStringList lines;
};

// "2. Open" asks nothing here: what it would show becomes the step's error.
class NoBoxes final : public Dialogs {
public:
    void showMessage(const QString& text) override { messages << text; }
    void showError(const QString&, const QString& text) override { messages << text; }
    // Nobody is there to answer, so every question gets a no.
    bool confirm(const QString&) override { return false; }
    QStringList messages;
};

// The scripts' lines go to `log` while this lives.
class RedirectedLog {
public:
    // Redirecting returns the log in use until now, which is kept to be put back. The new log must
    // outlive this object, so callers declare it first.
    RedirectedLog(PackageScripts& scripts, LogSink& log) : scripts_(scripts), before_(scripts.redirectLog(log)) {}
    // Runs when a step throws as well, so the scripts are not left writing to a StepLog that is
    // gone. A copy would put the old log back twice, hence no copying.
    ~RedirectedLog() { scripts_.redirectLog(before_); }
    RedirectedLog(const RedirectedLog&) = delete;
    RedirectedLog& operator=(const RedirectedLog&) = delete;

private:
    PackageScripts& scripts_;
    LogSink& before_;
};

} // namespace

void openCopy(const SourceFolder& source, const ResultFolder& folder, TConnection& connection, TUnitDataSet& units,
              const QString& password, WorkMonitor& monitor)
{
    NoBoxes boxes;
    try {
        // A copy in the scratch folder: what is built from it is flushed on its own.
        runOpenCommand(source, folder, connection, units, boxes, password, monitor, nullptr, true);
    } catch (const SilentAbort&) {
        throw Error(boxes.messages.join(QStringLiteral(" ")));
    }
    // A message counts as failure even when the command returned normally, since no one would read
    // it.
    if (!boxes.messages.isEmpty())
        throw Error(boxes.messages.join(QStringLiteral(" ")));
}

void createPackage(const ResultFolder& folder, const SourceFolder& master, TConnection& connection, TUnitDataSet& units,
                   PackageScripts& scripts, const QString& password, WorkMonitor& monitor, unsigned zipThreads)
{
    StepLog log;
    const RedirectedLog redirected(scripts, log);
    Zipper zip;
    zip.setThreadCount(zipThreads);
    CreatePackageCommand command({folder, master, connection, units, scripts, zip, log, password, &monitor});
    const CommandOutcome outcome = command.run();
    if (!outcome.isMade()) {
        // The last error the engine reported says more than the closing line.
        QString why = outcome.why;
        // There is no break, so the last matching line wins: after "Lỗi A" and "Lỗi B" with the
        // outcome "X", the error reads "Lỗi B — X".
        for (const QString& line : log.lines)
            if (line.startsWith(QStringLiteral("Lỗi")))
                why = line + QStringLiteral(" — ") + outcome.why;
        throw Error(why.isEmpty() ? QStringLiteral("không tạo được file") : why);
    }
}

namespace {

// The engine's last error says more than that the step failed.
Error scriptFailed(const QString& what, const StepLog& log)
{
    // Here the step comes first and the engine's line after it. Without such a line, the step's
    // name stands alone.
    QString why = what;
    for (const QString& line : log.lines)
        if (line.startsWith(QStringLiteral("Lỗi")))
            why = what + QStringLiteral(" — ") + line;
    return Error(why);
}

// Counts through a connection of its own, because compactCopy has closed the caller's. The locals
// go in reverse order on return: dataset, transaction, connection.
int rowsIn(const QString& database, const QString& password)
{
    TConnection connection;
    connection.setDatabase(database);
    connection.setPassword(password);
    connection.open();
    TTransaction transaction(connection);
    TUnitDataSet units(connection, transaction);
    units.open();
    return units.rowCount();
}

} // namespace

// rows is the count the copy must still have after the restore. The caller reads it from the
// dataset while that is open, before this function closes it. On return both dataset and
// connection are closed.
void compactCopy(const ResultFolder& folder, TConnection& cnn, TUnitDataSet& units, PackageScripts& scripts,
                 const QString& password, int rows)
{
    // The dataset is closed before the connection it reads through, and both before the scripts
    // work on the file, which is replaced at the end.
    units.close();
    cnn.close();
    const QString working = folder.workingCopy();
    const QString backup = folder.file(kBackupFileName);
    const QString restored = folder.file(kRestoredFileName);
    StepLog log;
    const RedirectedLog redirected(scripts, log);
    scripts.RunBackupScript(working, backup);
    // The script must report no failure and its file must exist; either one missing stops the step
    // before the next script relies on it.
    if (scripts.lastRunFailed() || !QFileInfo::exists(backup))
        throw scriptFailed(QStringLiteral("sao lưu bản sao %1 không thành công").arg(working), log);
    scripts.RunRestoreScript(backup, restored);
    if (scripts.lastRunFailed() || !QFileInfo::exists(restored))
        throw scriptFailed(QStringLiteral("phục hồi bản sao %1 không thành công").arg(working), log);
    // A restore can end "successfully" with rows missing.
    if (const int got = rowsIn(restored, password); got != rows)
        throw Error(QStringLiteral("bản sao %1 phục hồi có %2 đơn vị thay vì %3").arg(restored).arg(got).arg(rows));
    // The working copy is replaced only once the restored one has passed the row count. A failure
    // before this leaves the backup and any restored file in the folder, and makeGroupCopy then
    // discards its staging folder.
    if (const std::error_code e = platform::replaceFile(QFile::encodeName(restored).toStdString(),
                                                        QFile::encodeName(working).toStdString()))
        throw Error(QStringLiteral("không thay được %1: %2").arg(working, QString::fromStdString(platform::systemText(e))));
    QFile::remove(backup);
}

// Returns row indexes in ascending order. With TTs 5, null and 7 and only 7 kept, the result is 0
// and 1: a row without a TT belongs to no unit and goes too. Rows that share a kept TT all stay.
std::vector<int> rowsOutside(const TUnitDataSet& units, const std::unordered_set<std::int64_t>& keep)
{
    std::vector<int> rows;
    for (int r = 0; r < units.rowCount(); ++r) {
        const QVariant tt = units.value(r, TUnitDataSet::TT);
        if (!tt.isValid() || !keep.count(tt.toLongLong()))
            rows.push_back(r);
    }
    return rows;
}

// The pointer form of the cast gives null for a foreign exception instead of throwing, and its
// what() is then read as UTF-8.
QString textOf(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Error*>(&e))
        return own->text();
    return QString::fromUtf8(e.what());
}

} // namespace qen
