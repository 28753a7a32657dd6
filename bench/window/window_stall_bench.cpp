// window_stall_bench [--units N] [--blob-bytes B] [--master FILE] [--result DIR] [--repeat R] [--no-prune]
//
// The window while "2. Open", "3.1" and "4. Tạo file" run, through the real
// window on a sample master: the longest stall of the window's event loop (a
// timer on the window's thread every 10 ms; the figure is the longest time
// between two of its ticks) and the longest silence of the log, and each
// command's time against the same steps run without the window in the same
// run: "2. Open", "4. Tạo file" on the whole copy, then "2. Open" again and
// "3.1" keeping one unit. --result puts the result folders on another device (a slow one: the
// master stays in a temporary folder here). 2,000 units x 64 KiB by default.
// It also prints the window's peak memory (its process's, after the first
// round through the window) beside isql-fb's listing the same table.
#include "bench_options.h"
#include "bench_process.h"
#include "bench_scratch.h"
#include "data/connection.h"
#include "commands/create_package/create_package_command.h"
#include "data/dataset.h"
#include "shell/derire_form.h"
#include "common/dialogs.h"
#include "common/engine_process.h"
#include "widgets/folder_edit/folder_edit.h"
#include "bridge/ibescript_component.h"
#include "common/log_sink.h"
#include "common/result_folder.h"
#include "common/source_folder.h"
#include "commands/open/open_command.h"
#include "scripts/package_scripts.h"
#include "commands/prune/prune_commands.h"
#include "vfs/script_library_provisioning.h"
#include "common/settings.h"
#include "data/transaction.h"
#include "ui_DERIRE.h"
#include "shell/visual_style.h"
#include "common/work_monitor.h"
#include "archive/zipper.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

const char kUsage[] =
    "usage: window_stall_bench [--units N] [--blob-bytes B] [--master FILE] [--result DIR] [--repeat R]\n"
    "                          [--no-prune]\n"
    "  --units       units of the sample master (2000)\n"
    "  --blob-bytes  bytes of each unit's DULIEU (65536)\n"
    "  --master      a master made before (copied, never changed) instead of a new sample\n"
    "  --no-prune    leave out \"3.1\" (at a million units it deletes for minutes)\n"
    "  --result      where the result folders go (another device: a slow one, see\n"
    "                slow_device.sh), in a folder of their own; the master stays\n"
    "                in one under $TMPDIR or /tmp; both removed at the end or when\n"
    "                the bench is stopped\n"
    "  --repeat      rounds (1)\n"
    "QEN_BENCH_SILENCES=1 prints each silence of the log over 2 s.\n";

class NoBoxes final : public qen::Dialogs {
public:
    void showMessage(const QString& text) override { boxes << text; }
    void showError(const QString&, const QString& text) override { boxes << text; }
    bool confirm(const QString&) override { return false; }
    QStringList boxes;
};

class LastLine final : public qen::LogSink {
public:
    void appendLine(const QString& line) override { last = line; }
    QString last;
};

struct Figures {
    double seconds = 0;
    double stallMs = 0;   // longest time between two ticks of the window's timer
    double silenceMs = 0; // longest time without a new log line
};

// One command through the window, from its click to its end.
Figures runInWindow(qen::TDERIREForm& window, QPushButton* button)
{
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0, lastLine = 0, worstTick = 0, worstLine = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worstTick = std::max(worstTick, now - lastTick);
        lastTick = now;
    });
    auto* log = window.controls().mLog;
    const auto lineConnection = QObject::connect(log, &QPlainTextEdit::blockCountChanged, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (now - lastLine > 2000000000LL && qEnvironmentVariableIsSet("QEN_BENCH_SILENCES"))
            std::printf("  %.1f s without a line, then: %s\n", (now - lastLine) / 1e9,
                        qPrintable(log->toPlainText().trimmed().section(u'\n', -1)));
        worstLine = std::max(worstLine, now - lastLine);
        lastLine = now;
    });
    QEventLoop loop;
    const auto endConnection = QObject::connect(&window, &qen::TDERIREForm::commandEnded, &loop, &QEventLoop::quit);
    tick.start();
    lastTick = lastLine = clock.nsecsElapsed();
    // Queued, so the click is handled by the loop the timer runs in.
    QTimer::singleShot(0, button, &QPushButton::click);
    loop.exec();
    const qint64 end = clock.nsecsElapsed();
    worstTick = std::max(worstTick, end - lastTick);
    worstLine = std::max(worstLine, end - lastLine);
    QObject::disconnect(lineConnection);
    QObject::disconnect(endConnection);
    return {end / 1e9, worstTick / 1e6, worstLine / 1e6};
}

struct Round {
    Figures open, prune, package, reopen;
};

Round windowRound(const QString& source, const QString& result, bool prune)
{
    NoBoxes boxes;
    qen::TDERIREForm window(boxes);
    window.show();
    Ui::TDERIREForm& ui = window.controls();
    ui.txtPathS->setText(source);
    ui.txtPath->setText(result);
    Round r;
    r.open = runInWindow(window, ui.Button3);
    if (!boxes.boxes.isEmpty() || window.units().rowCount() == 0)
        throw std::runtime_error(("Open failed: " + boxes.boxes.join(' ')).toStdString());
    // "4." on the whole copy: the long one.
    r.package = runInWindow(window, ui.btChap_nhan);
    const QString last = ui.mLog->toPlainText().trimmed().section(u'\n', -1);
    if (!boxes.boxes.isEmpty() || last != QStringLiteral("Đã thực hiện xong!"))
        throw std::runtime_error(("4. failed: " + boxes.boxes.join(' ') + last).toStdString());
    // The working copy kept: the list is let go of and read again.
    r.reopen = runInWindow(window, ui.Button3);
    if (prune) {
        window.units().setCurrentRow(window.units().rowCount() / 2);
        r.prune = runInWindow(window, ui.Button1);
    }
    window.close();
    return r;
}

// The same three steps on this thread, without the window.
Round directRound(const QString& source, const QString& result, bool prune)
{
    NoBoxes boxes;
    LastLine log;
    qen::NoWorkMonitor monitor;
    qen::Settings settings;
    qen::TConnection cnn;
    qen::TTransaction trans(cnn);
    qen::TUnitDataSet units(cnn, trans);
    qen::TIBEScriptComponent bridge(nullptr);
    qen::PackageScripts scripts(bridge, log, {});
    scripts.setPassword(settings.scriptPassword());
    qen::Zipper zip;
    Round r;
    QElapsedTimer timer;
    timer.start();
    qen::runOpenCommand(qen::SourceFolder(source), qen::ResultFolder(result), cnn, units, boxes,
                        settings.connectionPassword(), monitor, &log);
    r.open.seconds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    const qen::CommandOutcome made =
        qen::CreatePackageCommand({qen::ResultFolder(result), qen::SourceFolder(source),
                                   cnn, units, scripts, zip, log, settings.connectionPassword()}).run();
    r.package.seconds = timer.nsecsElapsed() / 1e9;
    if (!made.isMade())
        throw std::runtime_error(("direct 4. failed: " + made.why).toStdString());
    timer.restart();
    qen::runOpenCommand(qen::SourceFolder(source), qen::ResultFolder(result), cnn, units, boxes,
                        settings.connectionPassword(), monitor, &log);
    r.reopen.seconds = timer.nsecsElapsed() / 1e9;
    if (prune) {
        units.setCurrentRow(units.rowCount() / 2);
        timer.restart();
        qen::keepSelectedUnitOnly(units, log, monitor);
        r.prune.seconds = timer.nsecsElapsed() / 1e9;
    }
    return r;
}

long peakKiB()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The high-water mark of a living process's own memory (VmHWM), -1 when gone
// or not yet the program: before its exec the child still has this process's pages.
long hwmKiB(pid_t pid, const QByteArray& program)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = f.readAll().split('\n');
    if (lines.isEmpty() || lines.front() != "Name:\t" + program)
        return -1;
    for (const QByteArray& line : lines)
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

// isql-fb listing the three shown columns of the working copy, its output
// thrown away: its peak memory in KiB, -1 when it failed. Read from /proc
// while it runs: a child's ru_maxrss starts from this big process's at the fork.
long isqlListingPeakKiB(const QString& database)
{
    const QString script = QDir::temp().filePath(QStringLiteral("window_stall_bench-%1.sql").arg(::getpid()));
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    f.write("SET HEADING OFF;\nSELECT TT, TEN_CQ1, TEN_CQ2 FROM DMDV;\n");
    f.close();
    const QByteArray db = database.toLocal8Bit(), in = script.toLocal8Bit();
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!std::freopen(in.constData(), "r", stdin) || !std::freopen("/dev/null", "w", stdout))
            ::_exit(127);
        ::execlp("isql-fb", "isql-fb", "-q", "-u", "SYSDBA", "-ch", "UTF8", db.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    long peak = -1;
    int status = 0;
    bool reaped = pid <= 0;
    while (!reaped) {
        peak = std::max(peak, hwmKiB(pid, "isql-fb")); // the zombie has none left: read before the reap
        reaped = ::waitpid(pid, &status, WNOHANG) != 0;
        if (!reaped)
            ::usleep(2000);
    }
    QFile::remove(script);
    return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? peak : -1;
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
    int units = 2000, blobBytes = 65536, repeat = 1;
    bool prune = true;
    QString resultBase, givenMaster;
    const QStringList args = qen::bench::argumentsOf(argc, argv);
    for (qsizetype i = 0; i < args.size(); i += 2) {
        if (args[i] == "--no-prune") {
            prune = false;
            --i;
            continue;
        }
        if (i + 1 >= args.size())
            qen::bench::refuseArguments("window_stall_bench", "missing value after " + args[i], kUsage);
        if (args[i] == "--units") units = args[i + 1].toInt();
        else if (args[i] == "--blob-bytes") blobBytes = args[i + 1].toInt();
        else if (args[i] == "--result") resultBase = args[i + 1];
        else if (args[i] == "--master") givenMaster = args[i + 1];
        else if (args[i] == "--repeat") repeat = std::max(1, args[i + 1].toInt());
        else qen::bench::refuseArguments("window_stall_bench", "unknown option " + args[i], kUsage);
    }
    // The master in the temporary folder; the results there too, unless --result puts them elsewhere.
    const std::vector<std::string> folders = resultBase.isEmpty()
        ? qen::bench::enterScratch("window_stall_bench", {""})
        : qen::bench::enterScratch("window_stall_bench", {"", resultBase.toStdString()});
    const QDir tmp(QString::fromStdString(folders.front()));
    const QDir results(resultBase.isEmpty() ? tmp.filePath(QStringLiteral("kq")) : QString::fromStdString(folders.back()));
    QDir().mkpath(results.path());
    qen::prepareEngineProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qen::provisionScriptLibrary();
    QApplication::setFont(qen::windowFont());
    qen::applyVisualStyle(qen::kVisualStyleName);
    const QString source = tmp.path() + QStringLiteral("/gốc");
    QDir().mkpath(source);
    try {
        if (givenMaster.isEmpty()) {
            std::printf("making a sample master of %d units x %d bytes; results in %s\n", units, blobBytes,
                        qPrintable(results.path()));
            std::fflush(stdout);
            qen::bench::runProcess(QStringLiteral(MAKE_SAMPLE_DB),
                                   {"--out", source + QStringLiteral("/ZAVEZO10.E"), "--units",
                                    QString::number(units), "--blob-bytes", QString::number(blobBytes)});
        } else {
            std::printf("master %s; results in %s\n", qPrintable(givenMaster), qPrintable(results.path()));
            qen::bench::copyFresh(givenMaster, source + QStringLiteral("/ZAVEZO10.E"));
        }
        Figures worst;
        long windowPeakKiB = 0, isqlPeakKiB = 0;
        constexpr int kSteps = 4;
        std::vector<double> window[kSteps], direct[kSteps];
        for (int r = 0; r < repeat; ++r) {
            const QString w = results.path() + QStringLiteral("/window-%1").arg(r);
            const QString d = results.path() + QStringLiteral("/direct-%1").arg(r);
            // Alternate which goes first, so neither always meets a cold cache.
            Round a, b;
            if (r % 2 == 0) {
                a = windowRound(source, w, prune);
                if (r == 0)
                    windowPeakKiB = peakKiB();
                b = directRound(source, d, prune);
            } else {
                b = directRound(source, d, prune);
                a = windowRound(source, w, prune);
            }
            if (r == 0)
                isqlPeakKiB = isqlListingPeakKiB(d + QStringLiteral("/ZAVEZO10.E"));
            QDir(w).removeRecursively();
            QDir(d).removeRecursively();
            const Figures* steps[kSteps] = {&a.open, &a.package, &a.reopen, &a.prune};
            const Figures* plain[kSteps] = {&b.open, &b.package, &b.reopen, &b.prune};
            const char* names[kSteps] = {"2. Open", "4. Tao file", "2. Open again", "3.1"};
            for (int k = 0; k < (prune ? kSteps : kSteps - 1); ++k) {
                window[k].push_back(steps[k]->seconds);
                direct[k].push_back(plain[k]->seconds);
                std::printf("round %d %-13s window %7.2f s (stall %6.1f ms, log silent %6.0f ms)  direct %7.2f s\n",
                            r + 1, names[k], steps[k]->seconds, steps[k]->stallMs, steps[k]->silenceMs,
                            plain[k]->seconds);
                worst.stallMs = std::max(worst.stallMs, steps[k]->stallMs);
            }
            std::fflush(stdout);
        }
        const char* names[kSteps] = {"2. Open", "4. Tao file", "2. Open again", "3.1"};
        for (int k = 0; k < (prune ? kSteps : kSteps - 1); ++k)
            std::printf("%-13s median window %.2f s, direct %.2f s, ratio %.3f\n", names[k], median(window[k]),
                        median(direct[k]), median(window[k]) / median(direct[k]));
        std::printf("longest stall of the window's event loop: %.1f ms\n", worst.stallMs);
        std::printf("peak memory: the window's process %.0f MiB (after its first round), isql-fb listing the same "
                    "table %.0f MiB\n",
                    windowPeakKiB / 1024.0, isqlPeakKiB / 1024.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "window_stall_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
