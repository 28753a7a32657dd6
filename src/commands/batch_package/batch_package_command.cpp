#include "batch_package_command.h"

#include "errors.h"
#include "hardware_threads.h"
#include "log_line.h"
#include "log_sink.h"
#include "regular_file.h"
#include "result_path.h"
#include "separate_folders.h"
#include "unit_folder.h"
#include "unit_job.h"
#include "unit_worker_count.h"
#include "unit_worker_process.h"
#include "unit_worker_program.h"
#include "work_monitor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <memory>
#include <unordered_map>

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

// Beside the units' staging folders, named so that no TT can take it.
QString BatchPackageCommand::firstCopyFolder() const
{
    return scratchFolder() + QStringLiteral("/chung");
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
std::vector<int> BatchPackageCommand::sortOut()
{
    std::vector<int> rows;
    for (int k = 0; k < static_cast<int>(c_.units.size()); ++k) {
        const std::int64_t tt = c_.units[static_cast<size_t>(k)].tt;
        if (QFileInfo::exists(unitFolder(tt) + u'/' + kDatabaseFileName))
            skipped_.insert(tt);
        else
            rows.push_back(k);
    }
    return rows;
}

BatchPackageCommand::Outcome BatchPackageCommand::run()
{
    resultFolder_ = trimFolderText(c_.resultFolderText);
    check();
    if (c_.workerProgram.isEmpty())
        c_.workerProgram = unitWorkerProgram();
    else if (const QFileInfo worker(c_.workerProgram); !worker.isFile() || !worker.isExecutable())
        throw Error(QStringLiteral("Không tìm thấy chương trình %1").arg(c_.workerProgram));

    const int total = static_cast<int>(c_.units.size());
    c_.log.appendLine(QStringLiteral("Bắt đầu tạo file cho %1 đơn vị, mỗi đơn vị một thư mục theo TT trong %2 "
                                     "(nhấn Esc để dừng sau đơn vị đang làm)...")
                          .arg(total)
                          .arg(resultFolder_));
    out_ = {};
    reported_ = 0;
    skipped_.clear();
    results_.assign(static_cast<size_t>(total), std::nullopt);
    const std::vector<int> todoRows = sortOut();

    // What a killed run left: its scratch copy, and its units half-made in staging.
    QDir(scratchFolder()).removeRecursively();
    const auto dropScratch = qScopeGuard([&] { QDir(scratchFolder()).removeRecursively(); });
    Source source{c_.sourceFolderText};
    if (!todoRows.empty() && !c_.monitor.stopRequested())
        source = prepareSource(todoRows);

    QElapsedTimer unitsTime;
    unitsTime.start();
    makeUnits(todoRows, source);
    out_.times.units = secondsOf(unitsTime);
    reportInOrder();
    out_.stopped = reported_ < total;
    summarize();
    return out_;
}

// Each unit's line in the units' order, as soon as it and those before it are over.
void BatchPackageCommand::reportInOrder()
{
    const int total = static_cast<int>(c_.units.size());
    for (; reported_ < total; ++reported_) {
        const Unit& u = c_.units[static_cast<size_t>(reported_)];
        const QString head = QStringLiteral("[%1/%2] TT %3: ").arg(reported_ + 1).arg(total).arg(u.tt);
        if (skipped_.count(u.tt)) {
            ++out_.skipped;
            c_.log.appendLine(head + QStringLiteral("bỏ qua, thư mục %1 đã có %2").arg(unitFolder(u.tt), kDatabaseFileName));
            continue;
        }
        const std::optional<Result>& r = results_[static_cast<size_t>(reported_)];
        if (!r)
            break;
        if (r->made) {
            ++out_.made;
            c_.log.appendLine(head + QStringLiteral("xong"));
        } else {
            ++out_.failed;
            c_.log.appendLine(oneLogLine(head + QStringLiteral("lỗi: ") + r->error));
        }
    }
}

void BatchPackageCommand::summarize()
{
    const int total = static_cast<int>(c_.units.size());
    if (out_.stopped)
        c_.log.appendLine(QStringLiteral("Đã dừng theo yêu cầu trước đơn vị %1/%2.").arg(reported_ + 1).arg(total));
    const int notDone = total - out_.made - out_.failed - out_.skipped;
    c_.log.appendLine(QStringLiteral("Kết quả: tạo được %1, lỗi %2, bỏ qua %3%4.")
                          .arg(out_.made)
                          .arg(out_.failed)
                          .arg(out_.skipped)
                          .arg(notDone > 0 ? QStringLiteral(", chưa làm %1").arg(notDone) : QString()));
}

// One copy of the master cut down to the batch's units and compacted, for
// every unit to start from; the master itself where that would not be the
// same. Made by a worker too: this thread only waits and reports meanwhile.
BatchPackageCommand::Source BatchPackageCommand::prepareSource(const std::vector<int>& todoRows)
{
    const Source plain{c_.sourceFolderText};
    const QString copy = firstCopyFolder();
    UnitJob job{0, c_.sourceFolderText, c_.sourceFolderText, copy, QString(), c_.connectionPassword, c_.scriptPassword,
                platform::hardwareThreads()};
    for (int k : todoRows)
        job.group.push_back(c_.units[static_cast<size_t>(k)].tt);
    job.firstCopy = true;
    try {
        UnitWorkerProcess worker(c_.workerProgram, encodeUnitJob(job));
        while (!worker.over()) {
            waitForWorkerProcesses({&worker}, kWakeEveryMs);
            stopIfQuiet(worker);
            c_.monitor.pulse();
        }
        if (!worker.made())
            throw Error(worker.why());
        const auto& notes = worker.notes();
        const auto seconds = [&notes](const char* key) {
            const auto it = notes.find(key);
            return it == notes.end() ? 0.0 : it->second.toDouble();
        };
        out_.times = {seconds("copy-seconds"), seconds("cut-seconds"), seconds("compaction-seconds"), 0};
        if (notes.count("triggers")) {
            c_.log.appendLine(QStringLiteral("Bảng DMDV có trigger: mỗi đơn vị được làm từ file gốc, đúng như "
                                             "khi làm bằng tay (chậm hơn)."));
            QDir(copy).removeRecursively();
            return plain;
        }
    } catch (const Error& e) {
        // Slower, not worse: every unit then starts from the master.
        c_.log.appendLine(oneLogLine(QStringLiteral("Không chuẩn bị được bản sao chung (%1); mỗi đơn vị được làm từ "
                                                    "file gốc.")
                                         .arg(e.text())));
        QDir(copy).removeRecursively();
        return plain;
    }
    return {copy};
}

void BatchPackageCommand::stopIfQuiet(UnitWorkerProcess& worker) const
{
    if (!worker.over() && worker.quietMs() > static_cast<qint64>(c_.quietLimitSeconds) * 1000)
        worker.kill(QStringLiteral("tiến trình con không báo gì trong %1 giây, đã dừng nó").arg(c_.quietLimitSeconds));
}

struct BatchPackageCommand::Running {
    int k = -1;     // the unit's row, or
    int group = -1; // the group copy's index
    bool folderExisted = false;
    std::unique_ptr<UnitWorkerProcess> process;
};

// A copy of the scratch copy cut down to some units, for them to start from:
// with many units, copying the whole scratch copy and deleting all but one
// unit from it would cost each unit what the batch holds.
struct BatchPackageCommand::Group {
    enum class State { Waiting, Making, Ready, Failed };
    size_t first = 0; // of the rows to do
    size_t end = 0;
    QString folder;
    std::vector<std::int64_t> tts;
    State state = State::Waiting;
};

// Groups of about the square root of the units: each group copy then costs
// what the batch holds, once per group, and each unit what its group holds.
std::vector<BatchPackageCommand::Group> BatchPackageCommand::groupsOf(const std::vector<int>& todoRows,
                                                                      const Source& source) const
{
    std::vector<Group> groups;
    const size_t n = todoRows.size();
    if (source.folderText != firstCopyFolder() || n <= static_cast<size_t>(std::max(c_.groupAbove, 1)))
        return groups;
    size_t size = 1;
    while (size * size < n)
        ++size;
    for (size_t first = 0; first < n; first += size) {
        Group g;
        g.first = first;
        g.end = std::min(n, first + size);
        g.folder = scratchFolder() + QStringLiteral("/nhom-%1").arg(groups.size() + 1);
        for (size_t i = g.first; i < g.end; ++i)
            g.tts.push_back(c_.units[static_cast<size_t>(todoRows[i])].tt);
        groups.push_back(std::move(g));
    }
    return groups;
}

// Workers take the group copies first, then the units in order, one process
// each, so many at a time; this thread waits on their pipes, writes the lines
// and keeps the monitor going. Esc lets the work under way end and starts no other.
void BatchPackageCommand::makeUnits(const std::vector<int>& todoRows, const Source& source)
{
    const unsigned rows = static_cast<unsigned>(std::max<size_t>(todoRows.size(), 1));
    out_.workers = c_.workers ? std::min(c_.workers, rows) : unitWorkerCount(rows);
    // The units keep the cores busy; a few units on many cores deflate on several.
    const unsigned zipThreads = std::max(1u, platform::hardwareThreads() / out_.workers);
    std::vector<Group> groups = groupsOf(todoRows, source);
    std::vector<Running> running; // killed and reaped, whatever ends this
    size_t nextGroup = 0;
    size_t next = 0;
    size_t inGroup = 0; // the group of the next unit
    bool stop = c_.monitor.stopRequested();
    for (;;) {
        while (!stop && running.size() < out_.workers) {
            if (nextGroup < groups.size()) {
                startGroup(static_cast<int>(nextGroup++), groups, source, zipThreads, running);
                continue;
            }
            if (next >= todoRows.size())
                break;
            while (inGroup < groups.size() && next >= groups[inGroup].end)
                ++inGroup;
            QString from = source.folderText;
            if (inGroup < groups.size()) {
                if (groups[inGroup].state == Group::State::Making)
                    break; // its copy comes first
                if (groups[inGroup].state == Group::State::Ready)
                    from = groups[inGroup].folder;
            }
            start(todoRows[next++], from, zipThreads, running);
        }
        if (running.empty())
            break;
        waitForWorkers(running, groups);
        reportInOrder();
        c_.monitor.pulse();
        stop = stop || c_.monitor.stopRequested();
    }
}

void BatchPackageCommand::start(int k, const QString& sourceFolder, unsigned zipThreads, std::vector<Running>& running)
{
    const std::int64_t tt = c_.units[static_cast<size_t>(k)].tt;
    const UnitJob job{tt,
                      sourceFolder,
                      c_.sourceFolderText,
                      scratchFolder() + u'/' + unitFolderName(tt),
                      unitFolder(tt),
                      c_.connectionPassword,
                      c_.scriptPassword,
                      zipThreads};
    const bool existed = QFileInfo(job.unitFolder).isDir();
    try {
        running.push_back({k, -1, existed, std::make_unique<UnitWorkerProcess>(c_.workerProgram, encodeUnitJob(job))});
    } catch (const Error& e) {
        finish(k, {false, e.text()}, existed);
    }
}

void BatchPackageCommand::startGroup(int g, std::vector<Group>& groups, const Source& source, unsigned zipThreads,
                                     std::vector<Running>& running)
{
    Group& group = groups[static_cast<size_t>(g)];
    const UnitJob job{0,           source.folderText, c_.sourceFolderText, group.folder, QString(),
                      c_.connectionPassword, c_.scriptPassword, zipThreads, group.tts};
    group.state = Group::State::Making;
    try {
        running.push_back({-1, g, false, std::make_unique<UnitWorkerProcess>(c_.workerProgram, encodeUnitJob(job))});
    } catch (const Error&) {
        group.state = Group::State::Failed;
    }
}

// Until something happened, or the time to look at the monitor has come;
// the workers over are taken off `running`.
void BatchPackageCommand::waitForWorkers(std::vector<Running>& running, std::vector<Group>& groups)
{
    std::vector<UnitWorkerProcess*> processes;
    for (const Running& r : running)
        processes.push_back(r.process.get());
    waitForWorkerProcesses(processes, kWakeEveryMs);
    for (auto it = running.begin(); it != running.end();) {
        UnitWorkerProcess& p = *it->process;
        stopIfQuiet(p);
        if (!p.over()) {
            ++it;
            continue;
        }
        if (it->group >= 0) {
            Group& group = groups[static_cast<size_t>(it->group)];
            group.state = p.made() ? Group::State::Ready : Group::State::Failed;
            if (!p.made()) {
                // Slower, not worse: its units start from the scratch copy.
                QDir(group.folder).removeRecursively();
                c_.log.appendLine(oneLogLine(QStringLiteral("Không chuẩn bị được bản sao cho nhóm %1 (%2); các đơn vị "
                                                            "của nhóm được làm từ bản sao chung.")
                                                 .arg(it->group + 1)
                                                 .arg(p.why())));
            }
        } else {
            finish(it->k, {p.made(), p.made() ? QString() : p.why()}, it->folderExisted);
        }
        it = running.erase(it);
    }
}

void BatchPackageCommand::finish(int k, Result r, bool folderExisted)
{
    const std::int64_t tt = c_.units[static_cast<size_t>(k)].tt;
    if (!r.made)
        discardUnit(scratchFolder() + u'/' + unitFolderName(tt), unitFolder(tt), folderExisted);
    results_[static_cast<size_t>(k)] = std::move(r);
}

} // namespace qen
