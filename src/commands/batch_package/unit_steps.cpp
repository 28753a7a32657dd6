/*
 * Runs the open and package commands with nobody at a screen, and turns whatever they would have
 * shown or logged into one thrown Error. Each step hands its command a local collector, for
 * message boxes or for log lines, and reads it after the command returns to decide on failure and
 * word it. The collectors live only for one step, so no text carries over to the next. Two small
 * helpers pick rows by their TT and get a readable text from an exception.
 */
#include "unit_steps.h"

#include "create_package_command.h"
#include "dataset.h"
#include "dialogs.h"
#include "errors.h"
#include "log_sink.h"
#include "open_command.h"
#include "package_scripts.h"
#include "zipper.h"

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
    // redirectLog hands back the sink in use until now, which the destructor puts back.
    RedirectedLog(PackageScripts& scripts, LogSink& log) : scripts_(scripts), before_(scripts.redirectLog(log)) {}
    ~RedirectedLog() { scripts_.redirectLog(before_); }
    RedirectedLog(const RedirectedLog&) = delete;
    RedirectedLog& operator=(const RedirectedLog&) = delete;

private:
    PackageScripts& scripts_;
    LogSink& before_;
};

} // namespace

void openCopy(const QString& sourceFolder, const QString& folder, TConnection& cnn, TUnitDataSet& units,
              const QString& password, WorkMonitor& monitor)
{
    NoBoxes boxes;
    try {
        runOpenCommand(sourceFolder, folder, cnn, units, boxes, password, monitor);
    } catch (const SilentAbort&) {
        throw Error(boxes.messages.join(QStringLiteral(" ")));
    }
    // A command that returned normally but showed a message counts as failed too.
    if (!boxes.messages.isEmpty())
        throw Error(boxes.messages.join(QStringLiteral(" ")));
}

void createPackage(const QString& folder, const QString& sourceFolder, TConnection& cnn, TUnitDataSet& units,
                   PackageScripts& scripts, const QString& password, WorkMonitor& monitor, unsigned zipThreads)
{
    StepLog log;
    // Declared after `log`, so it is destroyed first: the scripts have their former sink back
    // before `log` goes away, also when run() throws.
    const RedirectedLog redirected(scripts, log);
    Zipper zip;
    zip.setThreadCount(zipThreads);
    CreatePackageCommand command({folder, sourceFolder, cnn, units, scripts, zip, log, password, &monitor});
    const CommandOutcome outcome = command.run();
    if (!outcome.isMade()) {
        // The last error the engine reported says more than the closing line.
        QString why = outcome.why;
        // No break here, so the last matching line wins: with "Lỗi A", then "Lỗi B", and the
        // outcome "x", the text is "Lỗi B — x".
        for (const QString& line : log.lines)
            if (line.startsWith(QStringLiteral("Lỗi")))
                why = line + QStringLiteral(" — ") + outcome.why;
        throw Error(why.isEmpty() ? QStringLiteral("không tạo được file") : why);
    }
}

std::vector<int> rowsOutside(const TUnitDataSet& units, const std::unordered_set<std::int64_t>& keep)
{
    std::vector<int> rows;
    for (int r = 0; r < units.rowCount(); ++r) {
        const QVariant tt = units.value(r, TUnitDataSet::TT);
        // A row without a valid TT counts as outside. With TT 5, 7 and none, and 7 to keep, the
        // result is rows 0 and 2, in rising order.
        if (!tt.isValid() || !keep.count(tt.toLongLong()))
            rows.push_back(r);
    }
    return rows;
}

QString textOf(const std::exception& e)
{
    // An Error carries its text as a QString; any other exception has only the bytes of what(),
    // read here as UTF-8.
    if (const auto* own = dynamic_cast<const Error*>(&e))
        return own->text();
    return QString::fromUtf8(e.what());
}

} // namespace qen
