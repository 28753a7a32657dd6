// batch_package_bench [--master PATH] [--units N] [--blob-bytes B] [--batch K] [--workers W] [--folder DIR]
//                     [--group-above-bytes B] [--no-tools]
//
// Times packages for K units in one run (the batch command) against K times
// the stock tools' way on the same master in the same run: `cp` of the master,
// one DELETE keeping the unit in isql-fb, `gbak -b -g -l -ig`, `gbak -c -rep -o`
// and `zip -1`. Units are made by worker processes side by side, as many as the
// batch chooses for this machine (run under `taskset -c 0,1` for a two-core
// machine's figure) or W. Without --master a sample of N units (100,000 by
// default) with B-byte blobs (4 KiB) is made first. Reports both totals, their
// ratio, where the batch's time went, and the peak memory of the program and
// its workers together (sampled every 10 ms). --no-tools times the batch alone.
#include "commands/batch_package/batch_package_command.h"
#include "platform/hardware_threads.h"
#include "commands/batch_package/unit_worker_count.h"
#include "platform/free_memory.h"
#include "bench_options.h"
#include "bench_process.h"
#include "bench_scratch.h"
#include "common/engine_process.h"
#include "common/log_sink.h"
#include "common/work_monitor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("bench-not-checked");

const char kUsage[] =
    "usage: batch_package_bench [--master PATH] [--units N] [--blob-bytes B] [--batch K] [--workers W]\n"
    "                           [--folder DIR] [--group-above-bytes B] [--no-tools]\n"
    "  --master       a master to copy instead of making a sample\n"
    "  --units        units of the sample master, or of the master given (100000)\n"
    "  --blob-bytes   bytes of each unit's DULIEU in the sample (4096)\n"
    "  --batch        packages to make, for units spread over the master (100)\n"
    "  --workers      workers side by side instead of the batch's own choice\n"
    "  --group-above-bytes  from what size of the scratch copy group copies are made (the batch's own rule)\n"
    "  --folder       where everything is made, in a folder of its own that is\n"
    "                 removed at the end or when the bench is stopped ($TMPDIR or /tmp)\n"
    "  --no-tools     time the batch alone\n"
    "Run it under `taskset -c 0,1` for a two-core machine's figure.\n";

// Keeps just the latest line, which batch() quotes when the command falls short.
class QuietLog : public qen::LogSink {
public:
    void appendLine(const QString& line) override { last = line; }
    QString last;
};

using qen::bench::copyFresh;
using qen::bench::runProcess;

// Resident memory in KiB of one process, from /proc/<pid>/status; 0 when gone.
long residentKib(const QString& pid)
{
    // The name may also be "self", which /proc resolves to the calling process.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A line such as "VmRSS:    1234 kB" loses its six-character label, then its padding, and the
    // first word left is 1234. A process without this line counts as 0.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

// The highest sum of this process's and its children's resident memory seen
// while it lives.
class MemorySampler {
public:
    // The thread starts inside the constructor and reads done_ and peak_ at once. Both are
    // declared before thread_, so they are already initialised; keep that order.
    MemorySampler()
        : thread_([this] {
              while (!done_) {
                  long sum = residentKib(QStringLiteral("self"));
                  // Linux lists a child under the thread that started it, so the lists of all
                  // threads are read. A thread that ended in the meantime is skipped. Only direct
                  // children are counted, not their own children.
                  for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                      QFile children(QStringLiteral("/proc/self/task/%1/children").arg(task));
                      if (!children.open(QIODevice::ReadOnly))
                          continue;
                      // An empty list still splits into one empty piece, hence the check before it
                      // is looked up.
                      for (const QByteArray& pid : children.readAll().simplified().split(' '))
                          if (!pid.isEmpty())
                              sum += residentKib(QString::fromLatin1(pid));
                  }
                  // Only this thread writes peak_, so a separate load and store lose nothing. The
                  // sum counts memory shared between processes once for each of them, and a peak
                  // shorter than the pause can be missed.
                  peak_ = std::max(peak_.load(), sum);
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          })
    {
    }
    ~MemorySampler()
    {
        // The flag has to be set before the join, or the loop would never end. The join can wait
        // for the rest of one 10 ms pause.
        done_ = true;
        thread_.join();
    }
    long peakKib() const { return peak_; }

private:
    std::atomic<bool> done_{false};
    std::atomic<long> peak_{0};
    std::thread thread_;
};

// The longest the window would have gone without a repaint: the longest time
// between two looks at the monitor.
class GapMonitor : public qen::WorkMonitor {
public:
    // The first call only starts the clock. Calls at 0, 30 and 130 ms leave 100 in longestMs; the
    // time after the last call is not counted.
    void pulse() override
    {
        if (since_.isValid())
            longestMs = std::max(longestMs, since_.elapsed());
        since_.start();
    }
    // The bench always lets the batch run to its end.
    bool stopRequested() const override { return false; }
    qint64 longestMs = 0;

private:
    QElapsedTimer since_;
};

// What one batch run yields: wall time, the command's own outcome, the highest sampled memory sum
// and the longest gap between pulses.
struct BatchFigures {
    double seconds = 0;
    qen::BatchPackageCommand::Outcome outcome;
    long peakKib = 0;
    qint64 longestGapMs = 0;
};

BatchFigures batch(const QString& sourceFolder, const QString& resultFolder, const std::vector<qint64>& tts,
                   unsigned workers, std::int64_t groupAboveBytes)
{
    QDir(resultFolder).removeRecursively();
    QuietLog log;
    GapMonitor monitor;
    std::vector<qen::BatchPackageCommand::Unit> units;
    for (qint64 tt : tts)
        units.push_back({tt});
    qen::BatchPackageCommand command({qen::SourceFolder(sourceFolder), qen::ResultFolder(resultFolder),
                                      units, log, monitor, kPassword,
                                      QStringLiteral(UNIT_WORKER), kPassword, workers, 300, groupAboveBytes});
    BatchFigures f;
    {
        MemorySampler memory;
        QElapsedTimer timer;
        timer.start();
        f.outcome = command.run();
        f.seconds = timer.nsecsElapsed() / 1e9;
        f.peakKib = memory.peakKib();
        f.longestGapMs = monitor.longestMs;
    }
    if (f.outcome.made != static_cast<int>(tts.size()))
        throw std::runtime_error(("batch failed: " + log.last).toStdString());
    return f;
}

// Handles the units strictly one after another, with the copy of the master and the writing of the
// script inside the time. Preparing the folders is outside it.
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
        // The database and the package of the previous unit go first; zip would otherwise update
        // the old archive instead of making a new one.
        QFile::remove(db);
        QFile::remove(zip);
        runProcess(QStringLiteral("cp"), {master, db});
        {
            // The inner scope closes the file, which writes out its buffer, before isql-fb reads
            // it.
            QFile f(sql);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw std::runtime_error("cannot write the isql script");
            // For tt 1001 the script deletes the DMDV rows whose TT is not 1001, then commits.
            f.write(QStringLiteral("delete from DMDV where TT <> %1;\ncommit;\n").arg(tt).toUtf8());
        }
        runProcess(QStringLiteral(ISQL), {"-q", "-u", "SYSDBA", "-i", sql, db});
        runProcess(QStringLiteral(GBAK), {"-b", "-g", "-l", "-ig", "-user", "SYSDBA", db, bk});
        // The restored file has the same path for each unit; -rep lets gbak replace the one left
        // by the unit before.
        runProcess(QStringLiteral(GBAK), {"-c", "-rep", "-o", "-user", "SYSDBA", bk, restored});
        runProcess(QStringLiteral("zip"), {"-1", "-q", "-j", zip, restored});
    }
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char* argv[])
{
    qen::bench::answerHelp(argc, argv, kUsage);
    QString master;
    QString folder;
    int units = 100000;
    int blobBytes = 4096;
    int batchSize = 100;
    unsigned workers = 0;
    std::int64_t groupAboveBytes = -1;
    bool tools = true;
    const QStringList args = qen::bench::argumentsOf(argc, argv);
    for (qsizetype i = 0; i < args.size(); i += 2) {
        if (args[i] == QStringLiteral("--no-tools")) {
            tools = false;
            --i;
            continue;
        }
        if (i + 1 >= args.size())
            qen::bench::refuseArguments("batch_package_bench", "missing value after " + args[i], kUsage);
        if (args[i] == QStringLiteral("--master"))
            master = args[i + 1];
        else if (args[i] == QStringLiteral("--units"))
            units = args[i + 1].toInt();
        else if (args[i] == QStringLiteral("--blob-bytes"))
            blobBytes = args[i + 1].toInt();
        else if (args[i] == QStringLiteral("--batch"))
            batchSize = args[i + 1].toInt();
        else if (args[i] == QStringLiteral("--group-above-bytes"))
            groupAboveBytes = args[i + 1].toLongLong();
        else if (args[i] == QStringLiteral("--workers"))
            workers = args[i + 1].toUInt();
        else if (args[i] == QStringLiteral("--folder"))
            folder = args[i + 1];
        else
            qen::bench::refuseArguments("batch_package_bench", "unknown option " + args[i], kUsage);
    }
    const QDir tmp(QString::fromStdString(qen::bench::enterScratch("batch_package_bench", {folder.toStdString()}).front()));
    qen::prepareEngineProcess();
    QCoreApplication app(argc, argv);
    try {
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

        const BatchFigures ours = batch(source, tmp.path() + QStringLiteral("/result"), tts, workers, groupAboveBytes);
        const auto& t = ours.outcome.times;
        rusage children{};
        getrusage(RUSAGE_CHILDREN, &children);
        std::printf("batch command: %.2f s with %u workers (%u hardware threads, MemAvailable %llu MiB)\n"
                    "  scratch copy %.2f s, its cut %.2f s, its compaction %.2f s, the units %.2f s (%.3f s a unit%s)\n"
                    "  peak memory: program and workers together %ld KiB, largest worker %ld KiB\n"
                    "  longest time between two looks at the window: %lld ms\n"
                    "  scratch copy %lld bytes, %d group copies, the first unit's folder %lld bytes; room needed %lld "
                    "bytes, free %lld\n",
                    ours.seconds, ours.outcome.workers, qen::platform::hardwareThreads(),
                    static_cast<unsigned long long>(qen::platform::availableMemory() >> 20), t.scratchCopy, t.cut,
                    t.compaction, t.units, t.units / static_cast<double>(tts.size()),
                    ours.outcome.groupCopies > 0 ? ", group copies first" : "", ours.peakKib,
                    children.ru_maxrss, static_cast<long long>(ours.longestGapMs),
                    static_cast<long long>(ours.outcome.scratchCopyBytes), ours.outcome.groupCopies,
                    static_cast<long long>(ours.outcome.unitFolderBytes), static_cast<long long>(ours.outcome.roomNeeded),
                    static_cast<long long>(ours.outcome.roomFree));
        std::fflush(stdout);
        if (tools) {
            const double stock = stockTools(masterPath, tmp.path() + QStringLiteral("/tools"), tts);
            std::printf("stock tools, one unit at a time: %.2f s\n", stock);
            std::printf("ratio batch / tools: %.3f\n", ours.seconds / stock);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "batch_package_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
