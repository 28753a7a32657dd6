#include "batch_package_command.h"

#include "connection.h"
#include "dataset.h"
#include "errors.h"
#include "hardware_threads.h"
#include "log_line.h"
#include "log_sink.h"
#include "regular_file.h"
#include "result_path.h"
#include "separate_folders.h"
#include "table_triggers.h"
#include "transaction.h"
#include "unit_folder.h"
#include "unit_job.h"
#include "unit_steps.h"
#include "unit_worker_count.h"
#include "unit_worker_process.h"
#include "unit_worker_program.h"
#include "work_monitor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_map>

#include <poll.h>

namespace qen {

namespace {

// Inside the result folder, so the copies stay on one device and a finished
// unit moves into place by a rename; a leading dot keeps it out of the
// operator's way. Only this program writes there.
const QString kScratchFolderName = QStringLiteral(".qen10lic-tam");

// The monitor cannot wake the wait: the window's repaint and Esc are looked
// at this often while workers run.
constexpr int kWakeEveryMs = 50;

double secondsOf(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

} // namespace

struct BatchPackageCommand::Result {
    bool made = false;
    QString error; // when not made
};

struct BatchPackageCommand::Source {
    QString folderText; // what each unit's "2. Open" copies from
};

BatchPackageCommand::BatchPackageCommand(Context context) : c_(std::move(context)) {}

QString BatchPackageCommand::unitFolderName(std::int64_t tt)
{
    return QString::number(tt);
}

QString BatchPackageCommand::scratchFolder() const
{
    return resultFolder_ + u'/' + kScratchFolderName;
}

QString BatchPackageCommand::unitFolder(std::int64_t tt) const
{
    return resultFolder_ + u'/' + unitFolderName(tt);
}

void BatchPackageCommand::check() const
{
    if (resultFolder_.isEmpty())
        throw Error(QStringLiteral("Unable to create directory"));
    requireSeparateFolders(c_.sourceFolderText, c_.resultFolderText);
    const QString master = resultPath(c_.sourceFolderText, kDatabaseFileName);
    if (const QString what = notARegularFile(master); !what.isEmpty())
        throw Error(QStringLiteral("File gốc %1 %2, không phải file dữ liệu").arg(master, what));
    if (!QFileInfo::exists(master))
        throw Error(QStringLiteral("File: ") + master + QStringLiteral(" không có!"));
    if (c_.units.empty())
        throw Error(QStringLiteral("Danh sách không có đơn vị nào để tạo file"));
    std::unordered_map<std::int64_t, int> count;
    for (const Unit& u : c_.units) {
        if (++count[u.tt] == 2)
            throw Error(QStringLiteral("Đơn vị TT = %1 có nhiều dòng trong danh sách, mà mỗi đơn vị cần một thư mục "
                                       "riêng theo TT. Chưa tạo file nào.")
                            .arg(u.tt));
    }
    if (!QDir().mkpath(resultFolder_))
        throw Error(QStringLiteral("Unable to create directory"));
}

// Work done by hand is left as it is; the rest, in the list's order, is to do.
std::vector<int> BatchPackageCommand::sortOut(std::unordered_set<std::int64_t>& skipped,
                                              std::unordered_set<std::int64_t>& todo) const
{
    std::vector<int> rows;
    for (int k = 0; k < static_cast<int>(c_.units.size()); ++k) {
        const std::int64_t tt = c_.units[static_cast<size_t>(k)].tt;
        if (QFileInfo::exists(unitFolder(tt) + u'/' + kDatabaseFileName)) {
            skipped.insert(tt);
        } else {
            todo.insert(tt);
            rows.push_back(k);
        }
    }
    return rows;
}

BatchPackageCommand::Outcome BatchPackageCommand::run()
{
    resultFolder_ = trimFolderText(c_.resultFolderText);
    check();
    const QString program = c_.workerProgram.isEmpty() ? unitWorkerProgram() : c_.workerProgram;
    c_.workerProgram = program;

    const int total = static_cast<int>(c_.units.size());
    c_.log.appendLine(QStringLiteral("Bắt đầu tạo file cho %1 đơn vị, mỗi đơn vị một thư mục theo TT trong %2 "
                                     "(nhấn Esc để dừng sau đơn vị đang làm)...")
                          .arg(total)
                          .arg(resultFolder_));

    std::unordered_set<std::int64_t> skipped;
    std::unordered_set<std::int64_t> todo;
    const std::vector<int> todoRows = sortOut(skipped, todo);

    Outcome out;
    // What a killed run left: its scratch copy, and its units half-made in staging.
    QDir(scratchFolder()).removeRecursively();
    const auto dropScratch = qScopeGuard([&] { QDir(scratchFolder()).removeRecursively(); });
    Source source{c_.sourceFolderText};
    if (!todo.empty() && !c_.monitor.stopRequested())
        source = prepareSource(todo, out.times);

    // Each unit's line in the units' order, as soon as it and those before it are over.
    std::vector<std::optional<Result>> results(static_cast<size_t>(total));
    int reported = 0;
    const auto report = [&] {
        for (; reported < total; ++reported) {
            const Unit& u = c_.units[static_cast<size_t>(reported)];
            const QString head = QStringLiteral("[%1/%2] TT %3: ").arg(reported + 1).arg(total).arg(u.tt);
            if (skipped.count(u.tt)) {
                ++out.skipped;
                c_.log.appendLine(head + QStringLiteral("bỏ qua, thư mục %1 đã có %2")
                                             .arg(unitFolder(u.tt), kDatabaseFileName));
                continue;
            }
            const std::optional<Result>& r = results[static_cast<size_t>(reported)];
            if (!r)
                break;
            if (r->made) {
                ++out.made;
                c_.log.appendLine(head + QStringLiteral("xong"));
            } else {
                ++out.failed;
                c_.log.appendLine(oneLogLine(head + QStringLiteral("lỗi: ") + r->error));
            }
        }
    };

    out.workers = c_.workers ? std::min<unsigned>(c_.workers, static_cast<unsigned>(std::max<size_t>(todoRows.size(), 1)))
                             : unitWorkerCount(static_cast<unsigned>(todoRows.size()));
    QElapsedTimer unitsTime;
    unitsTime.start();
    makeUnits(todoRows, source, out.workers, results, report);
    out.times.units = secondsOf(unitsTime);
    report();
    out.stopped = reported < total;
    summarize(out, reported);
    return out;
}

void BatchPackageCommand::summarize(const Outcome& out, int reported) const
{
    const int total = static_cast<int>(c_.units.size());
    if (out.stopped)
        c_.log.appendLine(QStringLiteral("Đã dừng theo yêu cầu trước đơn vị %1/%2.").arg(reported + 1).arg(total));
    const int notDone = total - out.made - out.failed - out.skipped;
    c_.log.appendLine(QStringLiteral("Kết quả: tạo được %1, lỗi %2, bỏ qua %3%4.")
                          .arg(out.made)
                          .arg(out.failed)
                          .arg(out.skipped)
                          .arg(notDone > 0 ? QStringLiteral(", chưa làm %1").arg(notDone) : QString()));
}

// One copy of the master cut down to the batch's units and compacted, for
// every unit to start from; the master itself where that would not be the same.
BatchPackageCommand::Source BatchPackageCommand::prepareSource(const std::unordered_set<std::int64_t>& todo,
                                                               Times& times)
{
    const QString scratch = scratchFolder();
    const Source plain{c_.sourceFolderText};
    // Only the copy goes: the units' staging folders live beside it.
    const auto dropCopy = [&] {
        for (const QString& name : QDir(scratch).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(scratch + u'/' + name);
    };
    try {
        if (!QDir().mkpath(scratch))
            throw Error(QStringLiteral("không tạo được thư mục %1").arg(scratch));
        TConnection cnn;
        TTransaction trans(cnn);
        TUnitDataSet units(cnn, trans);
        QElapsedTimer step;
        step.start();
        openCopy(c_.sourceFolderText, scratch, cnn, units, c_.connectionPassword, c_.monitor);
        times.scratchCopy = secondsOf(step);
        step.start();
        if (userTriggerCount(cnn, trans, QStringLiteral("DMDV")) > 0) {
            c_.log.appendLine(QStringLiteral("Bảng DMDV có trigger: mỗi đơn vị được làm từ file gốc, đúng như "
                                             "khi làm bằng tay (chậm hơn)."));
            cnn.close();
            dropCopy();
            return plain;
        }
        units.removeRowsAtOnce(rowsOutside(units, todo));
        times.cut = secondsOf(step);
        step.start();
        createPackage(scratch, c_.sourceFolderText, cnn, units, c_.scripts, c_.connectionPassword, c_.monitor);
        times.compaction = secondsOf(step);
    } catch (const std::exception& e) {
        // Slower, not worse: every unit then starts from the master.
        c_.log.appendLine(oneLogLine(QStringLiteral("Không chuẩn bị được bản sao chung (%1); mỗi đơn vị được làm từ "
                                                    "file gốc.")
                                         .arg(textOf(e))));
        dropCopy();
        return plain;
    }
    return {scratch};
}

// Workers take the units in order, one process each, `workers` at a time;
// this thread waits on their pipes, writes the lines and keeps the monitor
// going. Esc lets the units under way end and starts no other.
void BatchPackageCommand::makeUnits(const std::vector<int>& todoRows, const Source& source, unsigned workers,
                                    std::vector<std::optional<Result>>& results, const std::function<void()>& report)
{
    struct Running {
        int k = 0;
        bool folderExisted = false;
        std::unique_ptr<UnitWorkerProcess> process;
    };
    std::vector<Running> running;
    const auto finish = [&](int k, Result r, bool folderExisted) {
        const std::int64_t tt = c_.units[static_cast<size_t>(k)].tt;
        if (!r.made)
            discardUnit(scratchFolder() + u'/' + unitFolderName(tt), unitFolder(tt), folderExisted);
        results[static_cast<size_t>(k)] = std::move(r);
    };
    const unsigned zipThreads = std::max(1u, hardwareThreads() / std::max(workers, 1u));
    const qint64 quietLimitMs = static_cast<qint64>(c_.quietLimitSeconds) * 1000;

    size_t next = 0;
    bool stop = false;
    for (;;) {
        while (!stop && running.size() < workers && next < todoRows.size()) {
            const int k = todoRows[next++];
            const std::int64_t tt = c_.units[static_cast<size_t>(k)].tt;
            UnitJob job{tt,
                        source.folderText,
                        c_.sourceFolderText,
                        scratchFolder() + u'/' + unitFolderName(tt),
                        unitFolder(tt),
                        c_.connectionPassword,
                        c_.scriptPassword,
                        zipThreads};
            const bool existed = QFileInfo(job.unitFolder).isDir();
            try {
                running.push_back({k, existed, std::make_unique<UnitWorkerProcess>(c_.workerProgram,
                                                                                   encodeUnitJob(job))});
            } catch (const Error& e) {
                finish(k, {false, e.text()}, existed);
            }
        }
        if (running.empty())
            break;

        std::vector<pollfd> fds;
        for (const Running& r : running) {
            if (r.process->replyFd() >= 0)
                fds.push_back({r.process->replyFd(), POLLIN, 0});
            if (r.process->processFd() >= 0)
                fds.push_back({r.process->processFd(), POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), kWakeEveryMs) < 0 && errno != EINTR)
            throw Error(QStringLiteral("Lỗi khi chờ các tiến trình con: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        for (const pollfd& p : fds) {
            if (!p.revents)
                continue;
            for (Running& r : running) {
                if (r.process->replyFd() == p.fd)
                    r.process->onReplyReadable();
                else if (r.process->processFd() == p.fd)
                    r.process->onProcessReadable();
            }
        }
        for (auto it = running.begin(); it != running.end();) {
            UnitWorkerProcess& p = *it->process;
            if (!p.over() && p.quietMs() > quietLimitMs)
                p.kill(QStringLiteral("tiến trình con không báo gì trong %1 giây, đã dừng nó").arg(c_.quietLimitSeconds));
            if (!p.over()) {
                ++it;
                continue;
            }
            finish(it->k, {p.made(), p.made() ? QString() : p.why()}, it->folderExisted);
            it = running.erase(it);
        }
        report();
        c_.monitor.pulse();
        if (c_.monitor.stopRequested())
            stop = true;
    }
}

} // namespace qen
