#include "commands/batch_package/batch_package_command.h"

#include "common/engine_folder.h"
#include "common/errors.h"
#include "platform/file_identity.h"
#include "platform/hardware_threads.h"
#include "common/log_line.h"
#include "common/log_sink.h"
#include "commands/open/regular_file.h"
#include "common/result_path.h"
#include "common/separate_folders.h"
#include "common/size_text.h"
#include "commands/batch_package/unit_folder.h"
#include "commands/batch_package/unit_job.h"
#include "commands/batch_package/unit_worker_count.h"
#include "commands/batch_package/unit_worker_process.h"
#include "commands/batch_package/unit_worker_program.h"
#include "common/work_monitor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>
#include <QScopeGuard>

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace qen {

namespace {

// The monitor cannot wake the wait: the window's repaint and Esc are looked
// at this often while workers run.
constexpr int kWakeEveryMs = 50;

// Once stopped, the work under way has this long to end by itself; then it is
// killed and cleaned: a close or a logout's signal must not wait for long.
constexpr qint64 kStopGraceMs = 5000;

double secondsOf(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

} // namespace

struct BatchPackageCommand::Source {
    QString folderText;   // what each unit's "2. Open" copies from
    std::int64_t bytes = 0; // its working copy's size
};

namespace {

std::int64_t folderBytes(const QString& folder)
{
    std::int64_t sum = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        sum += f.size();
    return sum;
}

} // namespace

std::int64_t BatchPackageCommand::roomNeeded(std::int64_t units, std::int64_t unitFolderBytes,
                                             std::int64_t scratchBytes, unsigned workers, int groupCopies)
{
    const std::int64_t w = std::max<std::int64_t>(workers, 1);
    // Each unit under way holds a copy of what it starts from, then its backup
    // and its restored copy beside it.
    const std::int64_t startsFrom = groupCopies > 0 ? scratchBytes / groupCopies : scratchBytes;
    std::int64_t needed = units * unitFolderBytes + w * (startsFrom + 2 * unitFolderBytes);
    // A group copy is the whole scratch copy until it is cut; all of them
    // together, cut, hold about what the scratch copy holds.
    if (groupCopies > 0)
        needed += std::min<std::int64_t>(w, groupCopies) * scratchBytes + scratchBytes;
    return needed;
}

QString BatchPackageCommand::noRoomLine(const QString& folder, std::int64_t needed, std::int64_t free, int units)
{
    return QStringLiteral("Thiết bị của thư mục %1 không đủ chỗ cho %2 đơn vị: cần khoảng %3, chỉ còn %4. Chưa tạo "
                          "file nào.")
        .arg(folder)
        .arg(units)
        .arg(sizeText(needed), sizeText(free));
}

// Says so and starts nothing when the device cannot hold `needed` more bytes.
bool BatchPackageCommand::roomFor(std::int64_t needed, int units)
{
    const QStorageInfo device(c_.result.text());
    const std::int64_t free = device.isValid() ? device.bytesAvailable() : -1;
    out_.roomNeeded = needed;
    out_.roomFree = free;
    if (free < 0 || needed <= free)
        return true;
    out_.noRoom = true;
    c_.log.appendLine(noRoomLine(c_.result.text(), needed, free, units));
    return false;
}

BatchPackageCommand::BatchPackageCommand(Context context) : c_(std::move(context)) {}

QString BatchPackageCommand::unitFolderName(std::int64_t tt)
{
    return QString::number(tt);
}

QString BatchPackageCommand::scratchFolder() const
{
    return scratch_.path();
}

// Beside the units' staging folders, named so that no TT can take it.
QString BatchPackageCommand::firstCopyFolder() const
{
    return scratchFolder() + QStringLiteral("/chung");
}

QString BatchPackageCommand::unitFolder(std::int64_t tt) const
{
    return c_.result.text() + u'/' + unitFolderName(tt);
}

void BatchPackageCommand::check() const
{
    if (c_.result.text().isEmpty())
        throw Error(QStringLiteral("Unable to create directory"));
    requireSeparateFolders(c_.source, c_.result);
    const QString& master = c_.source.master();
    if (const QString what = notARegularFile(master); !what.isEmpty())
        throw Error(QStringLiteral("File gốc %1 %2, không phải file dữ liệu").arg(master, what));
    if (!QFileInfo::exists(master))
        throw Error(QStringLiteral("File: ") + master + QStringLiteral(" không có!"));
    if (c_.units.empty())
        throw Error(QStringLiteral("Danh sách không có đơn vị nào để tạo file"));
    // The deepest the engine goes: a unit's staging folder inside the folder
    // the first unit is made in, aside; and the batch always copies the master.
    QString longest = QStringLiteral("nhom-%1").arg(c_.units.size());
    for (const Unit& u : c_.units)
        if (unitFolderName(u.tt).size() > longest.size())
            longest = unitFolderName(u.tt);
    requireEngineFolder(c_.result, QStringLiteral("%1/dau/%1/%2").arg(kScratchFolderName, longest),
                        QFileInfo(master).size());
    std::unordered_map<std::int64_t, int> count;
    for (const Unit& u : c_.units) {
        if (++count[u.tt] == 2)
            throw Error(QStringLiteral("Đơn vị TT = %1 có nhiều dòng trong danh sách, mà mỗi đơn vị cần một thư mục "
                                       "riêng theo TT. Chưa tạo file nào.")
                            .arg(u.tt));
    }
    if (!QDir().mkpath(c_.result.text()))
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
    check();
    if (c_.workerProgram.isEmpty())
        c_.workerProgram = unitWorkerProgram();
    else if (const QFileInfo worker(c_.workerProgram); !worker.isFile() || !worker.isExecutable())
        throw Error(QStringLiteral("Không tìm thấy chương trình %1").arg(c_.workerProgram));

    const int total = static_cast<int>(c_.units.size());
    c_.log.appendLine(QStringLiteral("Bắt đầu tạo file cho %1 đơn vị, mỗi đơn vị một thư mục theo TT trong %2 "
                                     "(nhấn Esc để dừng sau đơn vị đang làm)...")
                          .arg(total)
                          .arg(c_.result.text()));
    out_ = {};
    reported_ = 0;
    clock_.restart();
    sinceSaid_.restart();
    skipped_.clear();
    results_.assign(static_cast<size_t>(total), std::nullopt);
    const std::vector<int> todoRows = sortOut();

    // What a killed run left: its scratch copy, and its units half-made in
    // staging; never through a link put at its name.
    scratch_.open(c_.result.text());
    const auto dropScratch = qScopeGuard([&] { scratch_.drop(); });
    const unsigned rows = static_cast<unsigned>(std::max<size_t>(todoRows.size(), 1));
    out_.workers = c_.workers ? std::min(c_.workers, rows) : unitWorkerCount(rows);
    // The units keep the cores busy; a few units on many cores deflate on several.
    const unsigned zipThreads = std::max(1u, platform::hardwareThreads() / out_.workers);
    Source source{c_.source.text(), QFileInfo(c_.source.master()).size()};
    std::vector<int> rest = todoRows;
    QElapsedTimer unitsTime;
    if (!todoRows.empty() && !c_.monitor.stopRequested() && roomFor(3 * source.bytes, static_cast<int>(todoRows.size()))) {
        source = prepareSource(todoRows);
        // The first unit first, alone and out of sight: its folder's size
        // tells the room the others need, before any is put in place. The
        // first copy needs at most the master, its backup and its restore.
        unitsTime.start();
        const bool first = todoRows.size() > 1 && !c_.monitor.stopRequested()
            && makeFirstUnit(todoRows.front(), source, zipThreads);
        if (first || results_[static_cast<size_t>(todoRows.front())])
            rest.erase(rest.begin());
        if (first) {
            const int groups = static_cast<int>(groupsOf(rest, source).size());
            out_.groupCopies = groups;
            if (!roomFor(roomNeeded(static_cast<std::int64_t>(rest.size()), out_.unitFolderBytes, source.bytes,
                                    out_.workers, groups),
                         static_cast<int>(todoRows.size())))
                rest.clear();
        }
        if (!out_.noRoom) {
            if (rest.size() < todoRows.size())
                placeFirstUnit(todoRows.front());
            makeUnits(rest, source, zipThreads);
        }
    }
    out_.times.units = unitsTime.isValid() ? secondsOf(unitsTime) : 0;
    reportInOrder();
    out_.stopped = reported_ < total;
    reportTheRest();
    summarize();
    return out_;
}

// Each unit's line in the units' order, as soon as it and those before it are over.
void BatchPackageCommand::reportInOrder(int upTo)
{
    const int total = upTo >= 0 ? upTo : static_cast<int>(c_.units.size());
    const int all = static_cast<int>(c_.units.size());
    for (; reported_ < total; ++reported_) {
        const Unit& u = c_.units[static_cast<size_t>(reported_)];
        const QString head = QStringLiteral("[%1/%2] TT %3: ").arg(reported_ + 1).arg(all).arg(u.tt);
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

// A batch runs for many minutes: every few seconds the log says how far it
// is, for how long it has run and about how long it has left.
void BatchPackageCommand::sayHowLong()
{
    const int total = static_cast<int>(c_.units.size());
    c_.monitor.progress(reported_, total);
    // Once stopped, no time left to guess: the stop's own lines say what happens.
    if (sinceSaid_.elapsedMs() < StepClock::kQuietEveryMs || c_.monitor.stopRequested())
        return;
    sinceSaid_.restart();
    c_.log.appendLine(QStringLiteral("Đã làm %1/%2 đơn vị...").arg(reported_).arg(total) + clock_.said(reported_, total));
}

// Once stopped: the units over after the first one not done get their lines too.
void BatchPackageCommand::reportTheRest()
{
    const int total = static_cast<int>(c_.units.size());
    const int stoppedAt = reported_;
    for (int k = stoppedAt; k < total; ++k) {
        reported_ = k;
        if (results_[static_cast<size_t>(k)] || skipped_.count(c_.units[static_cast<size_t>(k)].tt))
            reportInOrder(k + 1);
    }
    reported_ = stoppedAt;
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
    const Source plain{c_.source.text()};
    const QString copy = firstCopyFolder();
    UnitJob job{0, c_.source.text(), c_.source.text(), copy, QString(), c_.connectionPassword, c_.scriptPassword,
                platform::hardwareThreads()};
    for (int k : todoRows)
        job.group.push_back(c_.units[static_cast<size_t>(k)].tt);
    job.firstCopy = true;
    const auto dropCopy = [this] { scratch_.remove(QStringLiteral("chung")); };
    try {
        job.stagingIdentity = scratch_.makeStaging({QStringLiteral("chung")});
        bool stopped = false;
        const std::unique_ptr<UnitWorkerProcess> done = runAlone(job, stopped);
        const UnitWorkerProcess& worker = *done;
        if (stopped && !worker.made()) {
            dropCopy();
            return plain; // no unit is started
        }
        if (!worker.made())
            throw Error(worker.why());
        const auto& notes = worker.notes();
        const auto seconds = [&notes](const char* key) {
            const auto it = notes.find(key);
            return it == notes.end() ? 0.0 : it->second.toDouble();
        };
        out_.times = {seconds("copy-seconds"), seconds("cut-seconds"), seconds("compaction-seconds"), 0};
        out_.scratchCopyBytes = static_cast<std::int64_t>(seconds("copy-bytes"));
        if (notes.count("triggers")) {
            c_.log.appendLine(QStringLiteral("Bảng DMDV có trigger: mỗi đơn vị được làm từ file gốc, đúng như "
                                             "khi làm bằng tay (chậm hơn)."));
            dropCopy();
            return plain;
        }
    } catch (const Error& e) {
        // Slower, not worse: every unit then starts from the master.
        c_.log.appendLine(oneLogLine(QStringLiteral("Không chuẩn bị được bản sao chung (%1); mỗi đơn vị được làm từ "
                                                    "file gốc.")
                                         .arg(e.text())));
        dropCopy();
        return plain;
    }
    return {copy, out_.scratchCopyBytes};
}

// One worker on its own, to its end, this thread looking at the monitor
// meanwhile; once stopped, it has the stop's grace to end, then is killed.
std::unique_ptr<UnitWorkerProcess> BatchPackageCommand::runAlone(const UnitJob& job, bool& stopped)
{
    auto worker = std::make_unique<UnitWorkerProcess>(c_.workerProgram, encodeUnitJob(job));
    QElapsedTimer stoppedFor;
    while (!worker->over()) {
        waitForWorkerProcesses({worker.get()}, kWakeEveryMs);
        stopIfQuiet(*worker);
        sayHowLong();
        c_.monitor.pulse();
        if (!stoppedFor.isValid() && c_.monitor.stopRequested())
            stoppedFor.start();
        if (stoppedFor.isValid() && stoppedFor.elapsed() > kStopGraceMs)
            worker->kill(QStringLiteral("đã dừng theo yêu cầu"));
    }
    stopped = stoppedFor.isValid();
    return worker;
}

// Where the first unit is made before the others: a result folder of its own
// inside the scratch folder, out of the operator's sight.
QString BatchPackageCommand::firstUnitFolder() const
{
    return scratchFolder() + QStringLiteral("/dau");
}

// The first unit, made out of sight and measured; false when it was not made
// (its result is then set, or it was stopped).
bool BatchPackageCommand::makeFirstUnit(int k, const Source& source, unsigned zipThreads)
{
    const std::int64_t tt = c_.units[static_cast<size_t>(k)].tt;
    const QString aside = firstUnitFolder();
    UnitJob job{tt,
                source.folderText,
                c_.source.text(),
                aside + u'/' + kScratchFolderName + u'/' + unitFolderName(tt),
                aside + u'/' + unitFolderName(tt),
                c_.connectionPassword,
                c_.scriptPassword,
                zipThreads};
    try {
        job.stagingIdentity =
            scratch_.makeStaging({QStringLiteral("dau"), kScratchFolderName, unitFolderName(tt)});
        bool stopped = false;
        const std::unique_ptr<UnitWorkerProcess> worker = runAlone(job, stopped);
        if (stopped && !worker->made())
            return false;
        if (!worker->made()) {
            results_[static_cast<size_t>(k)] = Result{false, worker->why()};
            return false;
        }
    } catch (const Error& e) {
        results_[static_cast<size_t>(k)] = Result{false, e.text()};
        return false;
    }
    out_.unitFolderBytes = folderBytes(job.unitFolder);
    return true;
}

void BatchPackageCommand::placeFirstUnit(int k)
{
    const std::int64_t tt = c_.units[static_cast<size_t>(k)].tt;
    try {
        placeUnit(firstUnitFolder() + u'/' + unitFolderName(tt), unitFolder(tt));
        results_[static_cast<size_t>(k)] = Result{true, QString()};
    } catch (const Error& e) {
        results_[static_cast<size_t>(k)] = Result{false, e.text()};
    }
    scratch_.remove(QStringLiteral("dau"));
    reportInOrder();
}

void BatchPackageCommand::stopIfQuiet(UnitWorkerProcess& worker) const
{
    if (!worker.over() && worker.quietMs() > static_cast<qint64>(c_.quietLimitSeconds) * 1000)
        worker.kill(QStringLiteral("tiến trình con không báo gì trong %1 giây, đã dừng nó").arg(c_.quietLimitSeconds));
}

// A worker and its current job; one whose unit said done waits for the next
// job, and the unit counts as made once it gets one or the worker ends well.
struct BatchPackageCommand::Running {
    int k = -1;     // the unit's row, or
    int group = -1; // the group copy's index; neither: no job, the worker ends
    std::optional<platform::FileIdentity> staging; // of a unit's staging folder
    std::unique_ptr<UnitWorkerProcess> process;
    bool stopped = false; // killed once the stop's grace was over: not done, not failed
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

struct BatchPackageCommand::NextJob {
    int k = -1;     // the unit's row, or
    int group = -1; // the group copy's index
    QString from;   // where the unit starts from
};

// Groups of about the square root of the units: each group copy then costs
// what the batch holds, once per group, and each unit what its group holds.
std::vector<BatchPackageCommand::Group> BatchPackageCommand::groupsOf(const std::vector<int>& todoRows,
                                                                      const Source& source) const
{
    std::vector<Group> groups;
    const size_t n = todoRows.size();
    const std::int64_t above = c_.groupAboveBytes < 0 ? kGroupCopiesAboveBytes : c_.groupAboveBytes;
    if (source.folderText != firstCopyFolder() || source.bytes <= above || n < 4)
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

// Workers take the group copies first, then the units in order, each worker
// one job after another in its process, so many at a time; this thread waits
// on their pipes, writes the lines and keeps the monitor going. Esc lets the
// work under way end and starts no other.
void BatchPackageCommand::makeUnits(const std::vector<int>& todoRows, const Source& source, unsigned zipThreads)
{
    std::vector<Group> groups = groupsOf(todoRows, source);
    std::vector<Running> running; // killed and reaped, whatever ends this
    size_t nextGroup = 0;
    size_t next = 0;
    size_t inGroup = 0; // the group of the next unit
    // The next job, in order, once it can start: a unit waits for its group's
    // copy, and starts from it once made.
    const auto nextJob = [&](NextJob& job) {
        if (nextGroup < groups.size()) {
            job.group = static_cast<int>(nextGroup++);
            return true;
        }
        if (next >= todoRows.size())
            return false;
        while (inGroup < groups.size() && next >= groups[inGroup].end)
            ++inGroup;
        job.from = source.folderText;
        if (inGroup < groups.size()) {
            if (groups[inGroup].state == Group::State::Making)
                return false; // its copy comes first
            if (groups[inGroup].state == Group::State::Ready)
                job.from = groups[inGroup].folder;
        }
        job.k = todoRows[next++];
        return true;
    };
    bool stop = c_.monitor.stopRequested();
    QElapsedTimer stoppedFor;
    for (;;) {
        while (!stop) {
            // A worker waiting for a job takes it before a new one starts.
            const auto waiting = std::find_if(running.begin(), running.end(),
                                              [](const Running& r) { return r.process->waitsForJob(); });
            if (waiting == running.end() && running.size() >= out_.workers)
                break;
            NextJob job;
            if (!nextJob(job))
                break;
            if (waiting != running.end())
                handOn(*waiting, job, groups, source, zipThreads);
            else if (job.group >= 0)
                startGroup(job.group, groups, source, zipThreads, running);
            else
                start(job.k, job.from, zipThreads, running);
        }
        // Nothing for them now: they end, and a unit's result waits for that end.
        for (Running& r : running)
            if (r.process->waitsForJob())
                r.process->endJobs();
        if (running.empty())
            break;
        waitForWorkers(running, groups);
        reportInOrder();
        sayHowLong();
        c_.monitor.pulse();
        if (!stop && c_.monitor.stopRequested()) {
            stop = true;
            stoppedFor.start();
        }
        if (stop && stoppedFor.isValid() && stoppedFor.elapsed() > kStopGraceMs)
            for (Running& r : running)
                if (!r.stopped) {
                    r.stopped = true;
                    r.process->kill(QStringLiteral("đã dừng theo yêu cầu"));
                }
    }
}

UnitJob BatchPackageCommand::unitJob(int k, const QString& sourceFolder, unsigned zipThreads) const
{
    const std::int64_t tt = c_.units[static_cast<size_t>(k)].tt;
    return {tt,
            sourceFolder,
            c_.source.text(),
            scratchFolder() + u'/' + unitFolderName(tt),
            unitFolder(tt),
            c_.connectionPassword,
            c_.scriptPassword,
            zipThreads};
}

UnitJob BatchPackageCommand::groupJob(const Group& group, const Source& source, unsigned zipThreads) const
{
    return {0,           source.folderText, c_.source.text(), group.folder, QString(),
            c_.connectionPassword, c_.scriptPassword, zipThreads, group.tts};
}

// Made by the batch, so that the folder it becomes is known for the batch's
// own, and the worker uses no other.
std::optional<platform::FileIdentity> BatchPackageCommand::stagingFor(UnitJob& job)
{
    job.stagingIdentity = scratch_.makeStaging({QFileInfo(job.stagingFolder).fileName()});
    platform::FileIdentity id;
    BatchScratch::identityFromText(job.stagingIdentity, id);
    return id;
}

void BatchPackageCommand::start(int k, const QString& sourceFolder, unsigned zipThreads, std::vector<Running>& running)
{
    UnitJob job = unitJob(k, sourceFolder, zipThreads);
    try {
        const std::optional<platform::FileIdentity> staging = stagingFor(job);
        running.push_back({k, -1, staging,
                           std::make_unique<UnitWorkerProcess>(c_.workerProgram, encodeUnitJob(job),
                                                               UnitWorkerProcess::Jobs::Many)});
    } catch (const Error& e) {
        finish(k, {false, e.text()});
    }
}

void BatchPackageCommand::startGroup(int g, std::vector<Group>& groups, const Source& source, unsigned zipThreads,
                                     std::vector<Running>& running)
{
    Group& group = groups[static_cast<size_t>(g)];
    group.state = Group::State::Making;
    try {
        UnitJob job = groupJob(group, source, zipThreads);
        stagingFor(job);
        running.push_back({-1, g, std::nullopt,
                           std::make_unique<UnitWorkerProcess>(c_.workerProgram, encodeUnitJob(job),
                                                               UnitWorkerProcess::Jobs::Many)});
    } catch (const Error&) {
        group.state = Group::State::Failed;
    }
}

// The worker said its unit is done and takes the next job: the unit is made.
void BatchPackageCommand::handOn(Running& worker, const NextJob& job, std::vector<Group>& groups, const Source& source,
                                 unsigned zipThreads)
{
    if (worker.k >= 0)
        finish(worker.k, {true, QString()});
    worker.k = job.k;
    worker.group = job.group;
    worker.staging.reset();
    UnitJob next;
    try {
        if (job.group >= 0) {
            groups[static_cast<size_t>(job.group)].state = Group::State::Making;
            next = groupJob(groups[static_cast<size_t>(job.group)], source, zipThreads);
            stagingFor(next);
        } else {
            next = unitJob(job.k, job.from, zipThreads);
            worker.staging = stagingFor(next);
        }
    } catch (const Error& e) {
        // No folder for it: the worker ends, and so does this job.
        if (job.group >= 0)
            groups[static_cast<size_t>(job.group)].state = Group::State::Failed;
        else
            finish(job.k, {false, e.text()});
        worker.k = -1;
        worker.group = -1;
        worker.process->endJobs();
        return;
    }
    worker.process->sendNext(encodeUnitJob(next));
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
        if (it->group >= 0 && p.waitsForJob()) {
            // Made and checked: its units may start from it while its worker takes another job.
            groups[static_cast<size_t>(it->group)].state = Group::State::Ready;
            it->group = -1;
        }
        if (!p.over()) {
            ++it;
            continue;
        }
        if (it->group >= 0) {
            Group& group = groups[static_cast<size_t>(it->group)];
            group.state = p.made() ? Group::State::Ready : Group::State::Failed;
            if (!p.made()) {
                // Slower, not worse: its units start from the scratch copy.
                scratch_.remove(QFileInfo(group.folder).fileName());
                c_.log.appendLine(oneLogLine(QStringLiteral("Không chuẩn bị được bản sao cho nhóm %1 (%2); các đơn vị "
                                                            "của nhóm được làm từ bản sao chung.")
                                                 .arg(it->group + 1)
                                                 .arg(p.why())));
            }
        } else if (it->k >= 0) {
            const std::int64_t tt = c_.units[static_cast<size_t>(it->k)].tt;
            if (!p.made() && !p.failedInForm() && it->staging)
                takeBackMadeFolder(unitFolder(tt), *it->staging);
            if (it->stopped && !p.made())
                scratch_.remove(unitFolderName(tt)); // not done: no line of its own
            else
                finish(it->k, {p.made(), p.made() ? QString() : p.why()});
        }
        it = running.erase(it);
    }
}

// A worker whose end is not known (killed, crashed, out of form) may have put
// its unit in place: the folder is the batch's when it is the very staging
// folder made for it, and then only the unit's files go; anything else in it
// stays, and so does a folder that was there already.
void BatchPackageCommand::takeBackMadeFolder(const QString& folder, const platform::FileIdentity& staging)
{
    platform::OwnFolder now;
    if (platform::openOwnFolder(QFile::encodeName(folder).toStdString(), now) || !(now.identity() == staging))
        return;
    for (const QString& name : {kPackageFileName, kDatabaseFileName})
        QFile::remove(folder + u'/' + name);
    QDir().rmdir(folder);
}

// A worker that failed has put the unit's folder back as it was; one killed
// may have left its staging folder, which is the batch's alone.
void BatchPackageCommand::finish(int k, Result r)
{
    const std::int64_t tt = c_.units[static_cast<size_t>(k)].tt;
    if (!r.made)
        scratch_.remove(unitFolderName(tt));
    results_[static_cast<size_t>(k)] = std::move(r);
}

} // namespace qen
