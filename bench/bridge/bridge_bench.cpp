// bridge_bench [--units N] [--blob-bytes B] [--repeat R] [--folder DIR]
//
// Compacts copies of one sample master twice per round: by a backup and a
// restore through the bridge (the program's own scripts), and by
// `gbak -b -g -l -ig` then `gbak -c -rep -o` on the same file. Reports the
// times of each round and the ratio bridge / gbak.
#include "bench_options.h"
#include "bench_process.h"
#include "bench_scratch.h"
#include "common/engine_process.h"
#include "bridge/ibescript_component.h"
#include "scripts/script_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("bench-not-checked");

const char kUsage[] =
    "usage: bridge_bench [--units N] [--blob-bytes B] [--repeat R] [--folder DIR]\n"
    "  --units       units of the sample master (10000)\n"
    "  --blob-bytes  bytes of each unit's DULIEU (65536)\n"
    "  --repeat      rounds (1)\n"
    "  --folder      where the copies are made, in a folder of their own that is\n"
    "                removed at the end or when the bench is stopped ($TMPDIR or /tmp)\n";

// The defaults hold for each option that is not given; an empty folder means /tmp.
struct Options {
    int units = 10000;
    int blobBytes = 65536;
    int repeat = 1;
    QString folder;
};

Options parse(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments.at(i);
        if (i + 1 >= arguments.size())
            qen::bench::refuseArguments("bridge_bench", QStringLiteral("missing value after ") + name, kUsage);
        const QString value = arguments.at(++i);
        if (name == QStringLiteral("--units"))
            options.units = value.toInt();
        else if (name == QStringLiteral("--blob-bytes"))
            options.blobBytes = value.toInt();
        else if (name == QStringLiteral("--repeat"))
            options.repeat = std::max(1, value.toInt());
        else if (name == QStringLiteral("--folder"))
            options.folder = value;
        else
            qen::bench::refuseArguments("bridge_bench", QStringLiteral("unknown option ") + name, kUsage);
    }
    return options;
}

using qen::bench::copyFresh;
using qen::bench::runProcess;

// The create-package command's two steps: back up, drop the working copy, restore.
double throughBridge(qen::TIBEScriptComponent& bridge, const QString& database, const QString& backup)
{
    // The handlers below refer to these two locals, so they are valid only until this function
    // returns. The bridge is shared between rounds; each call sets new handlers before it runs a
    // script.
    QStringList errors;
    int progressLines = 0;
    // Collects the message for the exception thrown further down and answers that the script
    // should not go on.
    bridge.setOnScriptError([&](const QString&, const QString& AError, bool& AContinue) {
        errors << AError;
        AContinue = false;
    });
    bridge.setOnAfterStatement([](const QString&, bool, bool& AContinue) { AContinue = true; });
    bridge.setOnIBEBlockProgress([&](const QString&, bool& AContinue) {
        ++progressLines;
        AContinue = true;
    });

    // A backup left by the previous round would make the existence check below pass even if this
    // round wrote none.
    QFile::remove(backup);
    QElapsedTimer timer;
    timer.start();
    bridge.Script().setText(qen::backupScript(database, backup, kPassword));
    bridge.ExecuteScript();
    // Both signs are needed: the file must be there and no error may have been reported. This
    // comes before the database is removed, so the only copy is not dropped after a failed backup.
    if (!QFile::exists(backup) || !errors.isEmpty())
        throw std::runtime_error("backup through the bridge failed: " + errors.join(u' ').toStdString());
    // With the old file gone, finding the database afterwards proves that the restore made it. The
    // removal counts in the time.
    QFile::remove(database);
    bridge.Script().setText(qen::restoreScript(backup, database, kPassword));
    bridge.ExecuteScript();
    // The clock is read before the checks of the restore, which therefore cost nothing in the
    // figure.
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!QFile::exists(database) || !errors.isEmpty())
        throw std::runtime_error("restore through the bridge failed: " + errors.join(u' ').toStdString());
    // Counts both scripts together. Without a single progress call the run did not exercise the
    // progress handler, so its time is refused.
    if (progressLines == 0)
        throw std::runtime_error("no progress lines arrived");
    return seconds;
}

// The same backup and restore by the stock tool. The restore replaces the database in place with
// -rep, so nothing is deleted between the two steps, and runProcess throws if either fails.
double throughGbak(const QString& database, const QString& backup)
{
    const QString gbak = QStringLiteral(GBAK_PATH);
    const QString user = QStringLiteral("-user");
    QFile::remove(backup);
    QElapsedTimer timer;
    timer.start();
    runProcess(gbak, {QStringLiteral("-b"), QStringLiteral("-g"), QStringLiteral("-l"), QStringLiteral("-ig"), user,
                      QStringLiteral("SYSDBA"), database, backup});
    runProcess(gbak, {QStringLiteral("-c"), QStringLiteral("-rep"), QStringLiteral("-o"), user,
                      QStringLiteral("SYSDBA"), backup, database});
    return timer.nsecsElapsed() / 1e9;
}

// Takes a copy, so the caller's list keeps the order of the rounds. The list must not be empty.
// With an even count it returns the upper of the two middle values: 1, 2, 3, 4 gives 3.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qen::bench::answerHelp(argc, argv, kUsage);
    const Options options = parse(qen::bench::argumentsOf(argc, argv));
    const QDir scratch(QString::fromStdString(
        qen::bench::enterScratch("bridge_bench", {options.folder.toStdString()}).front()));
    qen::prepareEngineProcess();
    QCoreApplication app(argc, argv);
    try {
        const QString master = scratch.filePath(QStringLiteral("master.E"));
        const QString bridgeCopy = scratch.filePath(QStringLiteral("ZAVEZO10.E"));
        const QString gbakCopy = scratch.filePath(QStringLiteral("gbak.E"));

        std::printf("sample: %d units x %d bytes\n", options.units, options.blobBytes);
        runProcess(QStringLiteral(MAKE_SAMPLE_DB_PATH),
                   {QStringLiteral("--out"), master, QStringLiteral("--units"), QString::number(options.units),
                    QStringLiteral("--blob-bytes"), QString::number(options.blobBytes)});
        std::printf("master: %.1f MB\n", QFileInfo(master).size() / 1e6);

        qen::TIBEScriptComponent bridge(nullptr, QStringLiteral(REAL_ENGINE_PATH));
        std::vector<double> bridgeTimes, gbakTimes;
        for (int round = 0; round < options.repeat; ++round) {
            copyFresh(master, bridgeCopy);
            copyFresh(master, gbakCopy);
            // Alternate who goes first, so neither always meets a cold cache.
            if (round % 2 == 0) {
                bridgeTimes.push_back(throughBridge(bridge, bridgeCopy, scratch.filePath(QStringLiteral("ZAVEZO.BK"))));
                gbakTimes.push_back(throughGbak(gbakCopy, scratch.filePath(QStringLiteral("gbak.BK"))));
            } else {
                gbakTimes.push_back(throughGbak(gbakCopy, scratch.filePath(QStringLiteral("gbak.BK"))));
                bridgeTimes.push_back(throughBridge(bridge, bridgeCopy, scratch.filePath(QStringLiteral("ZAVEZO.BK"))));
            }
            std::printf("round %d: bridge %.2f s, gbak %.2f s (restored %.1f MB / %.1f MB)\n", round + 1,
                        bridgeTimes.back(), gbakTimes.back(), QFileInfo(bridgeCopy).size() / 1e6,
                        QFileInfo(gbakCopy).size() / 1e6);
        }
        const double bridgeMedian = median(bridgeTimes);
        const double gbakMedian = median(gbakTimes);
        std::printf("median: bridge %.2f s, gbak %.2f s, ratio %.2f (target 1.10 or less)\n", bridgeMedian,
                    gbakMedian, bridgeMedian / gbakMedian);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bridge_bench: %s\n", error.what());
        return 1;
    }
}
