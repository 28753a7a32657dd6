// batch_package_bench [--master PATH] [--units N] [--blob-bytes B] [--batch K] [--threads T] [--folder DIR]
//
// Times packages for K units in one run (the batch command) against K times
// the stock tools' way on the same master in the same run: `cp` of the master,
// one DELETE keeping the unit in isql-fb, `gbak -b -g -l -ig`, `gbak -c -rep -o`
// and `zip -1`. Units are made side by side on the hardware threads the process
// may use (at most 8; run under `taskset -c 0,1` for a two-core machine's
// figure). Without --master a sample of N units (100,000 by default) with
// B-byte blobs (4 KiB) is made first. Reports both totals, their ratio and the
// batch's peak memory.
#include "batch_package_command.h"
#include "hardware_threads.h"
#include "bench_process.h"
#include "engine_process.h"
#include "ibescript_component.h"
#include "log_sink.h"
#include "package_scripts.h"
#include "work_monitor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("bench-not-checked");

class QuietLog : public qen::LogSink {
public:
    void appendLine(const QString& line) override { last = line; }
    QString last;
};

using qen::bench::copyFresh;
using qen::bench::runProcess;

double batch(const QString& sourceFolder, const QString& resultFolder, const std::vector<qint64>& tts,
             unsigned threads)
{
    QDir(resultFolder).removeRecursively();
    QuietLog log;
    qen::TIBEScriptComponent IBEScriptCom(nullptr, QStringLiteral(ENGINE_LIBRARY));
    qen::PackageScripts scripts(IBEScriptCom, log, [] {});
    scripts.setPassword(kPassword);
    qen::NoWorkMonitor monitor;
    std::vector<qen::BatchPackageCommand::Unit> units;
    for (qint64 tt : tts)
        units.push_back({tt});
    qen::BatchPackageCommand command({sourceFolder, resultFolder, units, scripts, log, monitor, kPassword,
                                      [] {
                                          return std::make_unique<qen::TIBEScriptComponent>(
                                              nullptr, QStringLiteral(ENGINE_LIBRARY));
                                      },
                                      kPassword, threads});
    QElapsedTimer timer;
    timer.start();
    const auto out = command.run();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (out.made != static_cast<int>(tts.size()))
        throw std::runtime_error(("batch failed: " + log.last).toStdString());
    return seconds;
}

double stockTools(const QString& master, const QString& folder, const std::vector<qint64>& tts)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString db = folder + QStringLiteral("/ZAVEZO10.E");
    const QString bk = folder + QStringLiteral("/ZAVEZO.BK");
    const QString restored = folder + QStringLiteral("/restored/ZAVEZO10.E");
    const QString zip = folder + QStringLiteral("/QEN10LIC.ZIP");
    const QString sql = folder + QStringLiteral("/keep.sql");
    QDir().mkpath(folder + QStringLiteral("/restored"));
    QElapsedTimer timer;
    timer.start();
    for (qint64 tt : tts) {
        QFile::remove(db);
        QFile::remove(zip);
        runProcess(QStringLiteral("cp"), {master, db});
        {
            QFile f(sql);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw std::runtime_error("cannot write the isql script");
            f.write(QStringLiteral("delete from DMDV where TT <> %1;\ncommit;\n").arg(tt).toUtf8());
        }
        runProcess(QStringLiteral(ISQL), {"-q", "-u", "SYSDBA", "-i", sql, db});
        runProcess(QStringLiteral(GBAK), {"-b", "-g", "-l", "-ig", "-user", "SYSDBA", db, bk});
        runProcess(QStringLiteral(GBAK), {"-c", "-rep", "-o", "-user", "SYSDBA", bk, restored});
        runProcess(QStringLiteral("zip"), {"-1", "-q", "-j", zip, restored});
    }
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char* argv[])
{
    qen::prepareEngineProcess();
    QCoreApplication app(argc, argv);
    QString master;
    QString folder;
    int units = 100000;
    int blobBytes = 4096;
    int batchSize = 100;
    unsigned threads = 0;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QStringLiteral("--master"))
            master = args[i + 1];
        else if (args[i] == QStringLiteral("--units"))
            units = args[i + 1].toInt();
        else if (args[i] == QStringLiteral("--blob-bytes"))
            blobBytes = args[i + 1].toInt();
        else if (args[i] == QStringLiteral("--batch"))
            batchSize = args[i + 1].toInt();
        else if (args[i] == QStringLiteral("--threads"))
            threads = args[i + 1].toUInt();
        else if (args[i] == QStringLiteral("--folder"))
            folder = args[i + 1];
    }
    QTemporaryDir tmp(folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/batch-bench-XXXXXX")
                                       : folder + QStringLiteral("/batch-bench-XXXXXX"));
    try {
        if (!tmp.isValid())
            throw std::runtime_error("no scratch folder");
        const QString source = tmp.path() + QStringLiteral("/source");
        QDir().mkpath(source);
        if (master.isEmpty()) {
            std::printf("making a sample of %d units x %d bytes...\n", units, blobBytes);
            std::fflush(stdout);
            runProcess(QStringLiteral(MAKE_SAMPLE_DB),
                       {"--out", source + QStringLiteral("/ZAVEZO10.E"), "--units", QString::number(units),
                        "--blob-bytes", QString::number(blobBytes)});
        } else {
            copyFresh(master, source + QStringLiteral("/ZAVEZO10.E"));
            std::printf("master %s (%d units assumed)\n", qPrintable(master), units);
        }
        std::vector<qint64> tts;
        for (int i = 0; i < batchSize; ++i)
            tts.push_back(1 + static_cast<qint64>(i) * (units / batchSize));
        const QString masterPath = source + QStringLiteral("/ZAVEZO10.E");
        std::printf("master: %lld bytes; batch of %d units\n", static_cast<long long>(QFileInfo(masterPath).size()),
                    batchSize);
        std::fflush(stdout);

        const double ours = batch(source, tmp.path() + QStringLiteral("/result"), tts, threads);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("batch command: %.2f s (%u threads of %u hardware threads), peak memory %ld KiB\n", ours,
                    threads ? threads : std::min(qen::platform::hardwareThreads(), qen::BatchPackageCommand::kMaxThreads),
                    qen::platform::hardwareThreads(), usage.ru_maxrss);
        std::fflush(stdout);
        const double tools = stockTools(masterPath, tmp.path() + QStringLiteral("/tools"), tts);
        std::printf("stock tools, one unit at a time: %.2f s\n", tools);
        std::printf("ratio batch / tools: %.3f\n", ours / tools);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "batch_package_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
