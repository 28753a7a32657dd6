// create_package_bench [--units N] [--blob-bytes B] [--repeat R] [--folder DIR]
//
// Times "4. Tạo file" on a sample master, once pruned to one unit and once
// unpruned, against `gbak -b -g -l -ig`, `gbak -c -rep -o` and `zip -1` of the
// result run one after another on the same file in the same run. The archiver
// deflates on every hardware thread this process may use; run the bench under
// `taskset -c 0,1` for the figure of a two-core machine.
#include "connection.h"
#include "create_package_command.h"
#include "dataset.h"
#include "bench_process.h"
#include "engine_process.h"
#include "hardware_threads.h"
#include "ibescript_component.h"
#include "log_sink.h"
#include "package_scripts.h"
#include "prune_commands.h"
#include "transaction.h"
#include "work_monitor.h"
#include "zipper.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("bench-not-checked");

class CountingLog : public qen::LogSink {
public:
    void appendLine(const QString& line) override { last = line; ++lines; }
    QString last;
    int lines = 0;
};

using qen::bench::copyFresh;
using qen::bench::runProcess;

// Prepared outside the timing: the working copy opened (and pruned) as "2. Open" and "3.1" leave it.
double command(const QString& master, const QString& folder, bool prune)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString working = folder + QStringLiteral("/ZAVEZO10.E");
    copyFresh(master, working);

    CountingLog log;
    qen::TConnection cnn;
    qen::TTransaction Trans(cnn);
    qen::TUnitDataSet qdmdv(cnn, Trans);
    qen::TIBEScriptComponent IBEScriptCom(nullptr, QStringLiteral(ENGINE_LIBRARY));
    qen::PackageScripts scripts(IBEScriptCom, log, [] {});
    qen::Zipper zip;
    scripts.setPassword(kPassword);
    cnn.setPassword(kPassword);
    cnn.setDatabase(working);
    cnn.open();
    qdmdv.open();
    if (prune) {
        qdmdv.setRecNo(qdmdv.rowCount() / 2);
        qen::NoWorkMonitor monitor;
        qen::keepSelectedUnitOnly(qdmdv, log, monitor);
    }
    qen::CreatePackageCommand run({folder, QStringLiteral("/nonexistent-source"), cnn, qdmdv, scripts, zip, log,
                                   kPassword});
    QElapsedTimer timer;
    timer.start();
    const qen::CommandOutcome outcome = run.run();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!outcome.isMade())
        throw std::runtime_error(("command failed: " + outcome.why).toStdString());
    return seconds;
}

// The same work by the stock tools, on the same starting file.
double tools(const QString& master, const QString& folder, bool prune)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString working = folder + QStringLiteral("/ZAVEZO10.E");
    const QString backup = folder + QStringLiteral("/ZAVEZO.BK");
    const QString package = folder + QStringLiteral("/QEN10LIC.ZIP");
    copyFresh(master, working);
    if (prune) {
        qen::TConnection cnn;
        qen::TTransaction Trans(cnn);
        qen::TUnitDataSet qdmdv(cnn, Trans);
        cnn.setPassword(kPassword);
        cnn.setDatabase(working);
        cnn.open();
        qdmdv.open();
        qdmdv.setRecNo(qdmdv.rowCount() / 2);
        CountingLog log;
        qen::NoWorkMonitor monitor;
        qen::keepSelectedUnitOnly(qdmdv, log, monitor);
        cnn.close();
    }
    const QString gbak = QStringLiteral(GBAK);
    QElapsedTimer timer;
    timer.start();
    runProcess(gbak, {"-b", "-g", "-l", "-ig", "-user", "SYSDBA", working, backup});
    runProcess(gbak, {"-c", "-rep", "-o", "-user", "SYSDBA", backup, working});
    runProcess(QStringLiteral("zip"), {"-1", "-q", "-j", package, working});
    return timer.nsecsElapsed() / 1e9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qen::prepareEngineProcess();
    QCoreApplication app(argc, argv);
    int units = 10000, blobBytes = 65536, repeat = 3;
    QString base;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--units") units = args[i + 1].toInt();
        else if (args[i] == "--blob-bytes") blobBytes = args[i + 1].toInt();
        else if (args[i] == "--repeat") repeat = std::max(1, args[i + 1].toInt());
        else if (args[i] == "--folder") base = args[i + 1];
    }
    QTemporaryDir tmp(base.isEmpty() ? QDir::tempPath() + "/create_package_bench-XXXXXX" : base + "/cpb-XXXXXX");
    const QString master = tmp.path() + QStringLiteral("/master.E");
    std::printf("hardware threads: %u\n", qen::platform::hardwareThreads());
    std::printf("making a sample master of %d units x %d bytes...\n", units, blobBytes);
    std::fflush(stdout);
    runProcess(QStringLiteral(MAKE_SAMPLE_DB), {"--out", master, "--units", QString::number(units), "--blob-bytes",
                                                QString::number(blobBytes)});
    try {
        for (bool prune : {true, false}) {
            std::vector<double> ours, theirs;
            for (int r = 0; r < repeat; ++r) {
                // Alternate which goes first, so neither always meets a cold cache.
                if (r % 2 == 0) {
                    ours.push_back(command(master, tmp.path() + "/ours", prune));
                    theirs.push_back(tools(master, tmp.path() + "/tools", prune));
                } else {
                    theirs.push_back(tools(master, tmp.path() + "/tools", prune));
                    ours.push_back(command(master, tmp.path() + "/ours", prune));
                }
                std::printf("%s round %d: command %.2f s, gbak+gbak+zip %.2f s\n", prune ? "pruned" : "unpruned",
                            r + 1, ours.back(), theirs.back());
                std::fflush(stdout);
            }
            std::printf("%s median: command %.2f s, tools %.2f s, ratio %.3f\n", prune ? "pruned" : "unpruned",
                        median(ours), median(theirs), median(ours) / median(theirs));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "create_package_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
