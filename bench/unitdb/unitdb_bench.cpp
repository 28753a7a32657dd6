// Figures for the unit database commands, run by hand:
//
//   unitdb_bench [--work DIR] [--units N] [--rounds R]
//   unitdb_bench --prune [--work DIR] [--sizes 10000,100000] [--rounds R]
//
// 1. "2. Open" (copy plus listing) against `cp` of the file plus isql-fb
//    selecting TT, TEN_CQ1, TEN_CQ2 of every row, on a master with 64 KiB blobs.
// 2. Peak memory of a process that lists the units, for 1 KiB and 64 KiB blobs.
// 3. "3.1" on every row against a plain loop of single-row deletes, each
//    committed with commitRetaining, in one process.
// --prune: "3.1" per deleted row on masters of each size with 4 KiB blobs,
//    each run in a process of its own on a fresh copy, against the same bare
//    loop on another fresh copy, R rounds; medians of the per-row times, of
//    the ratio to the bare loop and of the largest size to the smallest, and
//    peak memory.
// The masters and copies are made in a folder of their own under DIR
// ($TMPDIR or /tmp), removed at the end or when the bench is stopped.

#include "bench_options.h"
#include "bench_process.h"
#include "bench_scratch.h"
#include "data/client_library.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "common/dialogs.h"
#include "common/engine_process.h"
#include "data/fb_call.h"
#include "common/log_sink.h"
#include "common/result_folder.h"
#include "common/source_folder.h"
#include "commands/open/open_command.h"
#include "commands/prune/prune_commands.h"
#include "data/transaction.h"
#include "common/work_monitor.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <sys/resource.h>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace qen;

namespace {

const QString kPassword = QStringLiteral("bench-only");

const char kUsage[] =
    "usage: unitdb_bench [--work DIR] [--units N] [--rounds R]\n"
    "       unitdb_bench --prune [--work DIR] [--sizes N,N...] [--rounds R]\n"
    "  --work    where the samples are made, in a folder of their own that is removed\n"
    "            at the end or when the bench is stopped ($TMPDIR or /tmp)\n"
    "  --units   units of the masters for Open, the listing and 3.1 (10000)\n"
    "  --rounds  rounds (3)\n"
    "  --prune   3.1 per deleted row on 4 KiB-blob masters of each size instead\n"
    "  --sizes   those sizes (10000,100000)\n";

// The unit list open on a file, as "2. Open" leaves it.
struct OpenList {
    explicit OpenList(const QString& path)
    {
        cnn.setDatabase(path);
        cnn.setPassword(kPassword);
        cnn.open();
        qdmdv.open();
    }
    TConnection cnn;
    TTransaction trans{cnn};
    TUnitDataSet qdmdv{cnn, trans};
};

struct QuietDialogs : Dialogs {
    void showMessage(const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
    void showError(const QString&, const QString& text) override { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }
    bool confirm(const QString&) override { return true; }
};

void runOrDie(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted()) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
        std::exit(1);
    }
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        std::exit(1);
    }
}

void makeMaster(const QString& path, int units, int blobBytes)
{
    if (QFileInfo::exists(path))
        return;
    QDir().mkpath(QFileInfo(path).path());
    QElapsedTimer t;
    t.start();
    runOrDie(QStringLiteral(QEN_MAKE_SAMPLE_DB), {QStringLiteral("--out"), path, QStringLiteral("--units"),
                                                  QString::number(units), QStringLiteral("--blob-bytes"),
                                                  QString::number(blobBytes)});
    std::printf("made %s: %d units, %d-byte blobs, %.0f MB, %.1f s\n", qPrintable(path), units, blobBytes,
                QFileInfo(path).size() / 1e6, t.elapsed() / 1000.0);
}

QString isqlProgram()
{
    const QString env = QProcessEnvironment::systemEnvironment().value(QStringLiteral("ISQL"));
    return env.isEmpty() ? QStringLiteral("isql-fb") : env;
}

// "2. Open" into a fresh result folder; returns milliseconds.
double timeOpenCommand(const QString& source, const QString& result)
{
    QDir(result).removeRecursively();
    QuietDialogs dialogs;
    TConnection cnn;
    TTransaction trans(cnn);
    TUnitDataSet qdmdv(cnn, trans);
    QElapsedTimer t;
    t.start();
    NoWorkMonitor monitor;
    runOpenCommand(SourceFolder(source), ResultFolder(result), cnn, qdmdv, dialogs, kPassword, monitor);
    const double ms = t.nsecsElapsed() / 1e6;
    if (qdmdv.rowCount() <= 0)
        std::exit(1);
    return ms;
}

// cp of the master, then isql-fb listing the three shown columns.
double timeCpAndIsql(const QString& source, const QString& result)
{
    QDir(result).removeRecursively();
    QDir().mkpath(result);
    const QString working = result + QStringLiteral("/ZAVEZO10.E");
    QElapsedTimer t;
    t.start();
    runOrDie(QStringLiteral("cp"), {source + QStringLiteral("/ZAVEZO10.E"), working});
    runOrDie(isqlProgram(), {QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("SYSDBA"), QStringLiteral("-ch"),
                             QStringLiteral("UTF8"), working},
             "SET HEADING OFF;\nSELECT TT, TEN_CQ1, TEN_CQ2 FROM DMDV;\n");
    return t.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long vmHwmKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Child mode: list the units of one file and report peak memory.
int listChild(const QString& path)
{
    loadClientLibrary(kClientLibraryName);
    const long before = vmHwmKiB();
    OpenList list(path);
    std::printf("%d %ld %ld\n", list.qdmdv.rowCount(), before, vmHwmKiB());
    return 0;
}

void memoryCase(const QString& self, const QString& path, int blobBytes)
{
    QProcess p;
    p.start(self, {QStringLiteral("--list-child"), path});
    p.waitForFinished(-1);
    const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
    if (f.size() != 3) {
        std::fprintf(stderr, "child failed: %s\n", p.readAllStandardError().constData());
        return;
    }
    std::printf("listing %s rows, %6d-byte blobs: peak %ld KiB (library loaded %ld KiB, listing adds %ld KiB)\n",
                f[0].constData(), blobBytes, f[2].toLong(), f[1].toLong(), f[2].toLong() - f[1].toLong());
}

// Single-row deletes by TT with a commitRetaining each, straight on the engine.
double timeBaselineDeletes(const QString& path, int units)
{
    TConnection cnn;
    cnn.setDatabase(path);
    cnn.setPassword(kPassword);
    cnn.open();
    using namespace Firebird;
    IMaster* master = cnn.master();
    QElapsedTimer t;
    fbCall(master, [&](ThrowStatusWrapper& st) {
        // The same kind of transaction as the dataset's.
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                     isc_tpb_rec_version, isc_tpb_nowait};
        ITransaction* tra = cnn.attachment()->startTransaction(&st, sizeof tpb, tpb);
        IStatement* del = cnn.attachment()->prepare(&st, tra, 0, "DELETE FROM DMDV WHERE TT = ?", 3,
                                                    IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* in = del->getInputMetadata(&st);
        std::vector<unsigned char> buf(in->getMessageLength(&st));
        t.start();
        for (int64_t tt = 2; tt <= units; ++tt) {
            std::memcpy(buf.data() + in->getOffset(&st, 0), &tt, sizeof tt);
            std::memset(buf.data() + in->getNullOffset(&st, 0), 0, 2);
            del->execute(&st, tra, in, buf.data(), nullptr, nullptr);
            tra->commitRetaining(&st);
        }
        in->release();
        del->free(&st);
        tra->commit(&st);
    });
    const double ms = t.nsecsElapsed() / 1e6;
    cnn.close();
    return ms;
}

double timeKeepOnly(TUnitDataSet& qdmdv)
{
    struct : LogSink {
        void appendLine(const QString& line) override { std::fprintf(stderr, "  log: %s\n", qPrintable(line)); }
    } log;
    NoWorkMonitor monitor;
    QElapsedTimer t;
    t.start();
    keepSelectedUnitOnly(qdmdv, log, monitor); // keeps the first row
    const double ms = t.nsecsElapsed() / 1e6;
    if (qdmdv.rowCount() != 1)
        std::exit(1);
    return ms;
}

double timeKeepOnly(const QString& path)
{
    OpenList list(path);
    return timeKeepOnly(list.qdmdv);
}

int storedRowCount(const QString& path)
{
    return OpenList(path).qdmdv.rowCount();
}

// User and system CPU of this process, engine threads included.
double cpuMsSoFar()
{
    struct rusage use {};
    ::getrusage(RUSAGE_SELF, &use);
    return (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
}

// Child mode: 3.1 or the bare loop on one file; prints rows, ms and peak KiB.
int pruneChild(const QString& mode, const QString& path)
{
    loadClientLibrary(kClientLibraryName);
    int rows = 0;
    double ms = 0;
    double cpuBefore = 0; // the listing at open is not part of the timed work

    if (mode == QLatin1String("--keep-child")) {
        OpenList list(path);
        rows = list.qdmdv.rowCount() - 1;
        cpuBefore = cpuMsSoFar();
        ms = timeKeepOnly(list.qdmdv);
    } else {
        rows = storedRowCount(path) - 1;
        cpuBefore = cpuMsSoFar();
        ms = timeBaselineDeletes(path, rows + 1);
    }
    const double cpuMs = cpuMsSoFar() - cpuBefore;
    std::printf("%d %.3f %ld %.3f\n", rows, ms, vmHwmKiB(), cpuMs);
    return 0;
}

struct PruneFigures {
    int rows = 0;
    double ms = 0;
    long peakKiB = 0;
    double cpuMs = 0;
    double perRow() const { return ms / rows; }
    double cpuPerRow() const { return cpuMs / rows; }
};

PruneFigures runPruneChild(const QString& self, const QString& mode, const QString& path)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(self, {mode, path});
    p.waitForFinished(-1);
    const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (p.exitCode() != 0 || f.size() != 4) {
        std::fprintf(stderr, "%s failed\n", qPrintable(mode));
        std::exit(1);
    }
    return {f[0].toInt(), f[1].toDouble(), f[2].toLong(), f[3].toDouble()};
}

int pruneBench(const QString& self, const QString& work, const QList<int>& sizes, int rounds)
{
    for (int units : sizes)
        makeMaster(work + QStringLiteral("/src4k-%1/ZAVEZO10.E").arg(units), units, 4096);
    // Per size: per-row times of 3.1 and of the bare loop, and their ratio in each round.
    std::vector<std::vector<double>> keep(sizes.size()), bare(sizes.size()), ratio(sizes.size()), keepCpu(sizes.size());
    std::vector<long> keepPeak(sizes.size()), barePeak(sizes.size());
    const QString a = work + QStringLiteral("/prune-keep.fdb");
    const QString b = work + QStringLiteral("/prune-bare.fdb");
    // Rounds go over every size, and each round swaps which of the pair runs first,
    // so a disk that slows down or speeds up meanwhile weighs on both alike.
    for (int r = 0; r < rounds; ++r) {
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            const QString master = work + QStringLiteral("/src4k-%1/ZAVEZO10.E").arg(sizes[i]);
            bench::copyFresh(master, a);
            bench::copyFresh(master, b);
            PruneFigures k, base;
            if (r % 2 == 0) {
                k = runPruneChild(self, QStringLiteral("--keep-child"), a);
                base = runPruneChild(self, QStringLiteral("--bare-child"), b);
            } else {
                base = runPruneChild(self, QStringLiteral("--bare-child"), b);
                k = runPruneChild(self, QStringLiteral("--keep-child"), a);
            }
            QFile::remove(a);
            QFile::remove(b);
            std::printf("round %d, %6d units x 4 KiB: 3.1 %.0f ms, %.4f ms per deleted row (CPU %.4f ms), peak %ld "
                        "KiB; bare delete + commitRetaining loop %.0f ms, %.4f ms per row (CPU %.4f ms), peak %ld KiB; "
                        "ratio %.3f\n",
                        r + 1, sizes[i], k.ms, k.perRow(), k.cpuPerRow(), k.peakKiB, base.ms, base.perRow(),
                        base.cpuPerRow(), base.peakKiB, k.perRow() / base.perRow());
            std::fflush(stdout);
            keep[i].push_back(k.perRow());
            keepCpu[i].push_back(k.cpuPerRow());
            bare[i].push_back(base.perRow());
            ratio[i].push_back(k.perRow() / base.perRow());
            keepPeak[i] = std::max(keepPeak[i], k.peakKiB);
            barePeak[i] = std::max(barePeak[i], base.peakKiB);
        }
    }
    for (qsizetype i = 0; i < sizes.size(); ++i)
        std::printf("%6d units x 4 KiB, median of %d: 3.1 %.4f ms per deleted row (CPU %.4f ms), bare loop %.4f ms; "
                    "ratio to the bare loop %.3f; peak 3.1 %ld KiB, bare loop %ld KiB\n",
                    sizes[i], rounds, median(keep[i]), median(keepCpu[i]), median(bare[i]), median(ratio[i]),
                    keepPeak[i], barePeak[i]);
    if (sizes.size() > 1)
        std::printf("3.1 per deleted row, %d units against %d units: time ratio %.3f, CPU ratio %.3f\n", sizes.last(),
                    sizes.first(), median(keep.back()) / median(keep.front()),
                    median(keepCpu.back()) / median(keepCpu.front()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args = bench::argumentsOf(argc, argv);
    const bool child = args.value(0) == QLatin1String("--list-child") || args.value(0) == QLatin1String("--keep-child") ||
                       args.value(0) == QLatin1String("--bare-child");
    if (!child)
        bench::answerHelp(argc, argv, kUsage);
    bool prune = false;
    QList<int> sizes{10000, 100000};
    QString workBase;
    int units = 10000;
    int rounds = 3;
    if (!child) {
        if (args.value(0) == QLatin1String("--prune")) {
            prune = true;
            args.removeAt(0);
        }
        for (int i = 0; i < args.size(); i += 2) {
            if (i + 1 >= args.size())
                bench::refuseArguments("unitdb_bench", QStringLiteral("missing value after ") + args[i], kUsage);
            if (args[i] == QLatin1String("--sizes")) {
                sizes.clear();
                for (const QString& n : args[i + 1].split(u','))
                    sizes << n.toInt();
            } else if (args[i] == QLatin1String("--work"))
                workBase = args[i + 1];
            else if (args[i] == QLatin1String("--units"))
                units = args[i + 1].toInt();
            else if (args[i] == QLatin1String("--rounds"))
                rounds = args[i + 1].toInt();
            else
                bench::refuseArguments("unitdb_bench", QStringLiteral("unknown option ") + args[i], kUsage);
        }
    }
    const QString work =
        child ? QString() : QString::fromStdString(bench::enterScratch("unitdb_bench", {workBase.toStdString()}).front());
    prepareEngineProcess();
    QCoreApplication app(argc, argv);
    if (args.value(0) == QLatin1String("--list-child"))
        return listChild(args.value(1));
    if (args.value(0) == QLatin1String("--keep-child") || args.value(0) == QLatin1String("--bare-child"))
        return pruneChild(args.value(0), args.value(1));
    if (prune) {
        try {
            return pruneBench(app.applicationFilePath(), work, sizes, rounds);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "error: %s\n", e.what());
            return 1;
        }
    }
    const QString big = work + QStringLiteral("/src64k");
    const QString small = work + QStringLiteral("/src1k");
    try {
        makeMaster(big + QStringLiteral("/ZAVEZO10.E"), units, 64 * 1024);
        makeMaster(small + QStringLiteral("/ZAVEZO10.E"), units, 1024);

        // 1. Open against cp + isql-fb, alternating, same run.
        std::vector<double> open, peer;
        for (int r = 0; r < rounds; ++r) {
            open.push_back(timeOpenCommand(big, work + QStringLiteral("/out-open")));
            peer.push_back(timeCpAndIsql(big, work + QStringLiteral("/out-peer")));
            std::printf("round %d: 2. Open %.0f ms, cp + isql-fb %.0f ms\n", r + 1, open.back(), peer.back());
        }
        std::printf("2. Open (copy + listing), median of %d: %.0f ms; cp + isql-fb: %.0f ms; ratio %.2f\n", rounds,
                    median(open), median(peer), median(open) / median(peer));

        // 2. Peak memory of the listing.
        memoryCase(app.applicationFilePath(), small + QStringLiteral("/ZAVEZO10.E"), 1024);
        memoryCase(app.applicationFilePath(), big + QStringLiteral("/ZAVEZO10.E"), 64 * 1024);

        // 3. 3.1 against a baseline delete loop, each on a fresh copy.
        const QString a = work + QStringLiteral("/prune-a.fdb");
        const QString b = work + QStringLiteral("/prune-b.fdb");
        QFile::remove(a);
        QFile::remove(b);
        QFile::copy(small + QStringLiteral("/ZAVEZO10.E"), a);
        QFile::copy(small + QStringLiteral("/ZAVEZO10.E"), b);
        const double keep = timeKeepOnly(a);
        const double base = timeBaselineDeletes(b, units);
        std::printf("3.1 on %d rows: %.0f ms, %.3f ms per deleted row; baseline delete + commitRetaining loop: "
                    "%.0f ms, %.3f ms per row; ratio %.2f\n",
                    units, keep, keep / (units - 1), base, base / (units - 1), keep / base);
        QFile::remove(a);
        QFile::remove(b);
    } catch (const Error& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
