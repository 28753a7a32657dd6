// create_package_bench [--units N] [--blob-bytes B] [--master FILE] [--repeat R] [--folder DIR] [--prune]
//                      [--with-zip]
//
// Times "4. Tạo file" on a sample master (unpruned, or with --prune cut down
// to one unit first) against the compaction alone by the stock tool, `gbak
// -b -g -l -ig` then `gbak -c -rep -o` on the same file, in the same run, each
// both as it comes and kept to one processor (`taskset -c N`, which spares the
// engine its hand-offs between processors); with --with-zip also `zip -1` and
// `pigz -1 --zip` of the result, and the command against the best stock
// pipeline: the faster gbak of each step plus the faster archiver. The command runs twice a round:
// with its engine in a worker process, as the window runs it, and in this
// process, as it ran before. Its phases are reported from the command's own
// marks (some overlap). The archiver deflates on every hardware thread this
// process may use; run the bench under `taskset -c 0,1` for the figure of a
// two-core machine.
#include "archive/zipper.h"
#include "bench_options.h"
#include "bench_process.h"
#include "bench_scratch.h"
#include "bridge/ibescript_component.h"
#include "commands/batch_package/worker_compaction.h"
#include "commands/create_package/create_package_command.h"
#include "commands/prune/prune_commands.h"
#include "common/engine_process.h"
#include "common/result_folder.h"
#include "common/source_folder.h"
#include "common/log_sink.h"
#include "common/work_monitor.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/transaction.h"
#include "platform/hardware_threads.h"
#include "scripts/package_scripts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("bench-not-checked");

const char kUsage[] =
    "usage: create_package_bench [--units N] [--blob-bytes B] [--master FILE] [--repeat R] [--folder DIR] [--prune]\n"
    "                            [--with-zip]\n"
    "  --units       units of the sample master (10000)\n"
    "  --blob-bytes  bytes of each unit's DULIEU (65536)\n"
    "  --master      a master made before (copied, never changed) instead of a new sample\n"
    "  --repeat      rounds of the command (engine in its worker, and in this process) and of gbak (3)\n"
    "  --folder      where the copies are made, in a folder of their own that is\n"
    "                removed at the end or when the bench is stopped ($TMPDIR or /tmp)\n"
    "  --prune       keep one unit of the copy (\"3.1\") before each run, else the whole copy\n"
    "  --with-zip    also time zip -1 and pigz -1 --zip of the compacted copy, and the best stock pipeline\n"
    "Run it under `taskset -c 0,1` for a two-core machine's figure.\n";

class CountingLog : public qen::LogSink {
public:
    void appendLine(const QString& line) override
    {
        const std::lock_guard guard(lock_);
        last = line;
        ++lines;
    }
    QString last;
    int lines = 0;

private:
    std::mutex lock_;
};

using qen::bench::copyFresh;
using qen::bench::runProcess;

// Each phase's seconds in one run (summed when it comes more than once).
using Phases = std::map<std::string, double>;

// The working copy as "2. Open" (and "3.1") leave it, prepared outside the timing.
void prepare(const QString& master, const QString& folder, bool prune)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    copyFresh(master, folder + QStringLiteral("/ZAVEZO10.E"));
    if (!prune)
        return;
    qen::TConnection cnn;
    qen::TTransaction Trans(cnn);
    qen::TUnitDataSet qdmdv(cnn, Trans);
    cnn.setPassword(kPassword);
    cnn.setDatabase(folder + QStringLiteral("/ZAVEZO10.E"));
    cnn.open();
    qdmdv.open();
    qdmdv.setRecNo(qdmdv.rowCount() / 2);
    CountingLog log;
    qen::NoWorkMonitor monitor;
    qen::keepSelectedUnitOnly(qdmdv, log, monitor);
}

double command(const QString& master, const QString& folder, bool prune, bool inWorker, Phases& phases)
{
    prepare(master, folder, prune);
    CountingLog log;
    qen::TConnection cnn;
    qen::TTransaction Trans(cnn);
    qen::TUnitDataSet qdmdv(cnn, Trans);
    qen::TIBEScriptComponent IBEScriptCom(nullptr, QStringLiteral(ENGINE_LIBRARY));
    qen::PackageScripts scripts(IBEScriptCom, log, [] {});
    qen::Zipper zip;
    qen::WorkerCompaction worker(kPassword, kPassword);
    scripts.setPassword(kPassword);
    cnn.setPassword(kPassword);
    cnn.setDatabase(folder + QStringLiteral("/ZAVEZO10.E"));
    cnn.open();
    qdmdv.open();

    QElapsedTimer timer;
    std::mutex lock;
    std::map<std::string, qint64> began;
    const auto mark = [&](const char* phase, bool begins) {
        const std::lock_guard guard(lock);
        const qint64 now = timer.nsecsElapsed();
        if (begins)
            began[phase] = now;
        else
            phases[phase] += (now - began[phase]) / 1e9;
    };
    qen::CreatePackageCommand run({qen::ResultFolder(folder), qen::SourceFolder(QStringLiteral("/nonexistent-source")),
                                   cnn, qdmdv, scripts, zip, log, kPassword, nullptr, inWorker ? &worker : nullptr,
                                   mark});
    timer.start();
    const qen::CommandOutcome outcome = run.run();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!outcome.isMade())
        throw std::runtime_error(("command failed: " + outcome.why).toStdString());
    return seconds;
}

struct ToolTimes {
    double backup = 0, restore = 0;             // gbak as it comes
    double pinnedBackup = 0, pinnedRestore = 0; // gbak under taskset -c N
    double zip = 0, pigz = 0;
    double compaction() const { return backup + restore; }
    double pinnedCompaction() const { return pinnedBackup + pinnedRestore; }
    // The fastest a user could make the package with the stock tools, step by step.
    double bestPipeline() const
    {
        return std::min(backup, pinnedBackup) + std::min(restore, pinnedRestore) + std::min(zip, pigz);
    }
};

double timed(const QString& program, const QStringList& arguments)
{
    QElapsedTimer timer;
    timer.start();
    runProcess(program, arguments);
    return timer.nsecsElapsed() / 1e9;
}

// The compaction alone by the stock tool, as it comes and on one processor,
// then its package apart.
ToolTimes tools(const QString& master, const QString& folder, bool prune, bool withZip)
{
    const QString working = folder + QStringLiteral("/ZAVEZO10.E");
    const QString backup = folder + QStringLiteral("/ZAVEZO.BK");
    const QString gbak = QStringLiteral(GBAK);
    const QStringList backupArgs {"-b", "-g", "-l", "-ig", "-user", "SYSDBA", working, backup};
    const QStringList restoreArgs {"-c", "-rep", "-o", "-user", "SYSDBA", backup, working};
    ToolTimes t;
    prepare(master, folder, prune);
    t.backup = timed(gbak, backupArgs);
    t.restore = timed(gbak, restoreArgs);
    // The processor this process is on, which its affinity allows.
    const QStringList pin {"-c", QString::number(std::max(0, sched_getcpu())), gbak};
    prepare(master, folder, prune);
    t.pinnedBackup = timed(QStringLiteral("taskset"), pin + backupArgs);
    t.pinnedRestore = timed(QStringLiteral("taskset"), pin + restoreArgs);
    if (!withZip)
        return t;
    const QString package = folder + QStringLiteral("/QEN10LIC.ZIP");
    t.zip = timed(QStringLiteral("zip"), {"-1", "-q", "-j", package, working});
    QFile::remove(package);
    t.pigz = timed(QStringLiteral("sh"), {"-c", "exec pigz -1 --zip -c \"$1\" > \"$2\"", "sh", working, package});
    return t;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qen::bench::answerHelp(argc, argv, kUsage);
    int units = 10000, blobBytes = 65536, repeat = 3;
    bool prune = false, withZip = false;
    QString base, givenMaster;
    const QStringList args = qen::bench::argumentsOf(argc, argv);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == "--prune") {
            prune = true;
            continue;
        }
        if (args[i] == "--with-zip") {
            withZip = true;
            continue;
        }
        if (i + 1 >= args.size())
            qen::bench::refuseArguments("create_package_bench", "missing value after " + args[i], kUsage);
        if (args[i] == "--units") units = args[++i].toInt();
        else if (args[i] == "--blob-bytes") blobBytes = args[++i].toInt();
        else if (args[i] == "--repeat") repeat = std::max(1, args[++i].toInt());
        else if (args[i] == "--folder") base = args[++i];
        else if (args[i] == "--master") givenMaster = args[++i];
        else qen::bench::refuseArguments("create_package_bench", "unknown option " + args[i], kUsage);
    }
    const QDir tmp(QString::fromStdString(qen::bench::enterScratch("create_package_bench", {base.toStdString()}).front()));
    qen::prepareEngineProcess();
    QCoreApplication app(argc, argv);
    const QString master = givenMaster.isEmpty() ? tmp.path() + QStringLiteral("/master.E") : givenMaster;
    std::printf("hardware threads: %u\n", qen::platform::hardwareThreads());
    if (givenMaster.isEmpty()) {
        std::printf("making a sample master of %d units x %d bytes...\n", units, blobBytes);
        std::fflush(stdout);
        runProcess(QStringLiteral(MAKE_SAMPLE_DB), {"--out", master, "--units", QString::number(units),
                                                    "--blob-bytes", QString::number(blobBytes)});
    }
    try {
        std::vector<double> worker, here, compaction, pinned, zip, pigz, best;
        std::map<std::string, std::vector<double>> phases;
        Phases last;
        ToolTimes gbakLast;
        for (int r = 0; r < repeat; ++r) {
            // Rotate which goes first, so none always meets a cold cache.
            for (int k = 0; k < 3; ++k) {
                switch ((k + r) % 3) {
                case 0: {
                    Phases p;
                    worker.push_back(command(master, tmp.path() + "/worker", prune, true, p));
                    for (const auto& [name, seconds] : p)
                        phases[name].push_back(seconds);
                    last = p;
                    break;
                }
                case 1: {
                    Phases p;
                    here.push_back(command(master, tmp.path() + "/here", prune, false, p));
                    break;
                }
                default: {
                    gbakLast = tools(master, tmp.path() + "/tools", prune, withZip);
                    compaction.push_back(gbakLast.compaction());
                    pinned.push_back(gbakLast.pinnedCompaction());
                    zip.push_back(gbakLast.zip);
                    pigz.push_back(gbakLast.pigz);
                    best.push_back(gbakLast.bestPipeline());
                }
                }
            }
            std::printf("round %d: command %.2f s (engine in this process %.2f s), gbak -b + gbak -c %.2f s "
                        "(pinned %.2f s), zip -1 %.2f s, pigz -1 --zip %.2f s, best stock pipeline %.2f s\n",
                        r + 1, worker.back(), here.back(), compaction.back(), pinned.back(), zip.back(), pigz.back(),
                        best.back());
            // The engine's steps against gbak's in the same round, and what the command adds after them.
            std::printf("  backup %.2f s (gbak -b %.2f s, pinned %.2f s), restore %.2f s (gbak -c %.2f s, pinned "
                        "%.2f s), engine's part %.2f s, "
                        "after it %.2f s (deflate %.2f s, beside it the backup's removal, flush and rename of the "
                        "restored copy %.2f s, then a wait of %.2f s), ratio %.3f\n",
                        last["backup"], gbakLast.backup, gbakLast.pinnedBackup, last["restore"], gbakLast.restore,
                        gbakLast.pinnedRestore,
                        last["engine, all steps"], worker.back() - last["engine, all steps"], last["deflate"],
                        last["remove backup"] + last["flush restored"] + last["replace working copy"], last["wait"],
                        worker.back() / compaction.back());
            std::fflush(stdout);
        }
        std::printf("phases of the command (medians; the deflate runs beside the backup's removal, the restored "
                    "copy's flush and its rename onto the working copy; 'wait' is the time it then waits for them):\n");
        for (const auto& [name, seconds] : phases)
            std::printf("  %-26s %.2f s\n", name.c_str(), median(seconds));
        const double w = median(worker), h = median(here), c = median(compaction), p = median(pinned);
        std::printf("median: command %.2f s, with the engine in this process %.2f s (%.3fx), gbak -b + gbak -c "
                    "%.2f s (pinned %.2f s), zip -1 %.2f s, pigz -1 --zip %.2f s\n",
                    w, h, w / h, c, p, median(zip), median(pigz));
        std::printf("ratio to the compaction alone: %.3f (pinned: %.3f)\n", w / c, w / p);
        if (withZip)
            std::printf("ratio to the best stock pipeline (%.2f s): %.3f\n", median(best), w / median(best));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "create_package_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
