#include "commands/create_package/create_package_command.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "common/durable_file.h"
#include "common/engine_process.h"
#include "common/errors.h"
#include "common/own_files.h"
#include "platform/device_space.h"
#include "common/made_files.h"
#include "platform/file_system.h"
#include "platform/no_replace_copy.h"
#include "platform/private_folder.h"
#include "platform/volume_kind.h"
#include "common/log_line.h"
#include "common/log_sink.h"
#include "common/read_only_mark.h"
#include "commands/create_package/in_process_compaction.h"
#include "commands/create_package/package_check.h"
#include "scripts/package_scripts.h"
#include "common/progress_lines.h"
#include "common/size_text.h"
#include "common/step_clock.h"
#include "common/result_path.h"
#include "common/separate_folders.h"
#include "platform/system_error_text.h"
#include "common/work_monitor.h"
#include "archive/zipper.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <optional>
#include <system_error>

namespace qen {

namespace {

// The restore writes here and the result replaces the working copy only once
// it is complete, so a failed restore never costs the pruned data.
const QString& kRestoreTargetName = kRestoredFileName;

// Less room than this left after a failed step: the device is full. The
// engine grows a file by pages of at most 32 KiB, and stops at the first it
// cannot write; another program may have taken a little since.
constexpr std::uint64_t kNearlyFullBytes = 1024 * 1024;

bool exists(const QString& path)
{
    return QFileInfo::exists(path);
}

// Begins a phase for the observer and ends it with its own life.
class Phase {
public:
    using Observer = std::function<void(const char*, bool)>;
    Phase(const Observer& observer, const char* name) : observer_(observer), name_(name)
    {
        if (observer_)
            observer_(name_, true);
    }
    ~Phase()
    {
        if (observer_)
            observer_(name_, false);
    }
    Phase(const Phase&) = delete;
    Phase& operator=(const Phase&) = delete;

private:
    const Observer& observer_;
    const char* name_;
};

// The monitor the engine is given: told as the engine's worker goes on, it
// also sends the restored copy's pages to the device while the restore still
// writes, so that the flush after it has less to wait for.
//
// The engine's steps say little while they run: every few seconds the log
// says which one runs and for how long.
class WritebackMonitor final : public WorkMonitor {
public:
    WritebackMonitor(WorkMonitor* to, QString file, LogSink& log) : to_(to), file_(std::move(file)), log_(log)
    {
        since_.start();
    }
    void pulse() override
    {
        if (to_)
            to_->pulse();
        if (restoring && since_.elapsed() >= 500) {
            platform::startWriteback(file_.toStdString());
            since_.start();
        }
        // Once stopped, the stop's own lines say what happens.
        if (!doing_.isEmpty() && !stopRequested() && sinceSaid_.elapsedMs() >= StepClock::kQuietEveryMs) {
            log_.appendLine(doing_ + step_.said());
            sinceSaid_.restart();
        }
    }
    bool stopRequested() const override { return to_ && to_->stopRequested(); }
    void progress(std::int64_t done, std::int64_t total) override
    {
        if (to_)
            to_->progress(done, total);
    }
    void stepStarts(CompactionEngine::Step step)
    {
        restoring = step == CompactionEngine::Step::Restore;
        static const char16_t* const doing[] = {u"Đang sao lưu...", u"Đang phục hồi...",
                                                u"Đang kiểm tra bản đã nén gọn..."};
        doing_ = QString::fromUtf16(doing[static_cast<int>(step)]);
        step_.restart();
        sinceSaid_.restart();
        progress(0, 0); // how long the engine takes is not known
    }
    bool restoring = false;

private:
    WorkMonitor* to_;
    QString file_;
    LogSink& log_;
    QElapsedTimer since_;
    QString doing_;
    StepClock step_;
    StepClock sinceSaid_;
};

} // namespace

CreatePackageCommand::CreatePackageCommand(Context context) : c_(std::move(context)), log_(c_.log) {}

void CreatePackageCommand::LockedLog::appendLine(const QString& line)
{
    const std::lock_guard guard(lock_);
    to_.appendLine(line);
}

void CreatePackageCommand::notMade(const QString& why)
{
    const QString line = oneLogLine(QStringLiteral("Không tạo được file %1: %2").arg(kPackageFileName, why));
    log_.appendLine(line);
    outcome_ = CommandOutcome::failed(line);
}

void CreatePackageCommand::removeStalePackage()
{
    const QString package = c_.result.package();
    if (exists(package) && !markedReadOnly(package))
        removeOwnFile(package); // the failure's line says no package was made
    removeOwnFile(c_.result.file(kPartialPackageName));
}

CommandOutcome CreatePackageCommand::run()
{
    if (!release())
        return CommandOutcome::nothing();
    return makePackage();
}

bool CreatePackageCommand::release()
{
    if (!c_.units.active())
        return false;
    requireSeparateFolders(c_.source, c_.result);
    requireEngineLockRoom(); // the list stays open when the engine could not work

    // The result folder, with every missing parent.
    const QString& folder = c_.result.text();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw Error(QStringLiteral("Unable to create directory"));

    // The engine must have the working copy alone; what was typed into the
    // list goes into it first.
    const Phase timed(c_.phases, "close the list");
    working_ = c_.result.workingCopy();
    c_.units.checkBrowseMode();
    if (!c_.connection.connected() || c_.connection.database() != working_) {
        c_.connection.close();
        c_.connection.setDatabase(working_);
        c_.connection.open();
    }
    c_.units.close();
    c_.connection.close();
    return true;
}

CommandOutcome CreatePackageCommand::makePackage()
{
    outcome_ = CommandOutcome::nothing();
    backup_ = c_.result.file(kBackupFileName);
    restored_ = c_.result.file(kRestoreTargetName);
    if (!removeLeftovers())
        return outcome_;
    // Recorded as this run's while it runs: a kill leaves the record for the next.
    std::optional<MadeFilesRecord> made;
    try {
        made.emplace(c_.result.text(), MadeFilesRecord::recordedNames());
    } catch (const Error& e) {
        notMade(QStringLiteral("%1. Dữ liệu vẫn nằm nguyên trong %2").arg(e.text(), working_));
        throw;
    }
    restoreAsideWhereModesAreRefused();
    const auto asideGoes = qScopeGuard([this] { dropAside(); });
    if (!compact())
        return outcome_;
    bringRestoredOver();
    log_.appendLine(QStringLiteral("Bắt đầu thực hiện nén file..."));

    // Nothing old may pass for this run's package.
    const QString package = c_.result.package();
    const bool readOnly = markedReadOnly(package);
    const std::error_code held = readOnly ? std::error_code() : removeOwnFile(package);
    if (readOnly || held) {
        flushRestored();
        if (!replaceWorkingCopy(true))
            return outcome_;
        const QString why = readOnly ? QStringLiteral("file chỉ đọc") : failureWords(held);
        notMade(QStringLiteral("không thay được file cũ %1: %4. Dữ liệu nằm trong %2 và bản sao lưu %3")
                    .arg(package, working_, backup_, why));
        throw Error(QStringLiteral("Không thay được file %1: %2").arg(package, why));
    }

    // The restored copy goes to the device while it is deflated: checked and
    // closed by now, it changes no more. The backup is of no more use: the
    // working copy is untouched until that copy replaces it. It goes first,
    // so that the flush's wait for the file system's journal takes in the
    // freeing of its blocks here, beside the deflate, and not later. Once on
    // the device, the restored copy takes the working copy's name, still
    // beside the deflate, which reads it from the file it opened. The package
    // takes its own name only after that.
    const QString partial = c_.result.file(kPartialPackageName);
    std::atomic<bool> stop{false};
    std::latch deflateHasIt(1); // the restored copy is open in the deflate, or the deflate is over
    std::future<CopyOutcome> copied = std::async(std::launch::async, [&] {
        const CopyOutcome outcome = putRestoredInPlace(deflateHasIt);
        stop = outcome.failed != CopyOutcome::Failed::No;
        return outcome;
    });
    bool released = false;
    const auto release = [&] {
        if (!released) {
            released = true;
            deflateHasIt.count_down();
        }
    };
    const auto releaseOnEveryWayOut = qScopeGuard(release); // before the thread is waited for
    std::optional<Error> packFailed;
    try {
        deflate(partial, stop, release);
    } catch (const Error& e) {
        packFailed = e;
    }
    release();
    const CopyOutcome copy = waitFor(copied);
    if (copy.failed != CopyOutcome::Failed::No || packFailed) {
        QFile::remove(partial);
        removeStalePackage();
    }
    switch (copy.failed) {
    case CopyOutcome::Failed::Flush:
        QFile::remove(restored_);
        notMade(QStringLiteral("%1. Dữ liệu vẫn nằm nguyên trong %2").arg(copy.error->text(), working_));
        throw *copy.error;
    case CopyOutcome::Failed::Rename:
        notMade(QStringLiteral("không thay được %1 bằng bản đã nén gọn %2: %3. Dữ liệu vẫn nằm nguyên trong %1")
                    .arg(working_, restored_, copy.why));
        return outcome_;
    case CopyOutcome::Failed::Folder:
        notMade(QStringLiteral("%1. Dữ liệu nằm trong %2").arg(copy.error->text(), working_));
        throw *copy.error;
    case CopyOutcome::Failed::No:
        break;
    }
    if (packFailed) {
        // The compacted copy is the working copy by now, on the device.
        notMade(QStringLiteral("%1. Dữ liệu nằm trong %2").arg(packFailed->text(), working_));
        throw *packFailed;
    }
    try {
        // Its records read back while it goes to the device.
        const Phase timed(c_.phases, "read back, flush and rename package");
        std::future<void> readBack = std::async(std::launch::async, [&] { checkPackage(partial, kDatabaseFileName); });
        try {
            flushWithProgress(partial, true);
        } catch (const Error&) {
            readBack.wait();
            throw;
        }
        readBack.get();
        renameDurably(partial, package);
    } catch (const Error& e) {
        QFile::remove(partial);
        notMade(QStringLiteral("%1. Dữ liệu nằm trong %2").arg(e.text(), working_));
        throw;
    }
    // What to hand on, and how big it is (will it fit the stick?).
    const qint64 bytes = QFileInfo(package).size();
    log_.appendLine(QStringLiteral("Đã tạo file %1: %2 (%3 byte).")
                        .arg(package, sizeText(bytes), QLocale(QLocale::Vietnamese).toString(bytes)));
    log_.appendLine(QStringLiteral("Đã thực hiện xong!"));
    return CommandOutcome::made();
}

template <class T>
T CreatePackageCommand::waitFor(std::future<T>& work)
{
    const Phase timed(c_.phases, "wait");
    while (work.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        if (c_.monitor)
            c_.monitor->pulse();
    return work.get();
}

// What a killed run left, as it recorded it. None is ever the only copy of
// the data: the working copy stays until a restored copy has replaced it, and
// a package is only half one until it has its name. A recorded file that
// cannot go (another program holds it) would stop the engine with words that
// hide why: the run stops here with the system's. A file of those names that
// no run recorded is the operator's: it is neither removed nor written over,
// and nothing starts (false, the log saying so).
bool CreatePackageCommand::removeLeftovers()
{
    if (const QString failed = MadeFilesRecord::removeLeftovers(c_.result.text()); !failed.isEmpty()) {
        notMade(QStringLiteral("%1. Dữ liệu vẫn nằm nguyên trong %2").arg(failed, working_));
        throw Error(failed);
    }
    for (const QString& name : MadeFilesRecord::recordedNames()) {
        const QString path = c_.result.file(name);
        if (exists(path) || QFileInfo(path).isSymLink()) {
            notMade(QStringLiteral("file %1 đã có mà không phải do chương trình tạo nên chương trình không ghi đè "
                                   "nó: hãy chuyển nó đi rồi chạy lại. Dữ liệu vẫn nằm nguyên trong %2")
                        .arg(path, working_));
            return false;
        }
    }
    return true;
}

// FAT and exFAT keep no permission bits, and the kernel refuses the engine's
// fchmod on the database its restore makes there. The restore then goes to a
// folder of this user's on a volume that takes it, and the checked copy comes
// over beside the working copy (bringRestoredOver), after which all goes on as
// when it was restored there.
void CreatePackageCommand::restoreAsideWhereModesAreRefused()
{
    const QString folder = QFileInfo(working_).absolutePath();
    if (platform::fileModesSettable(folder.toStdString()))
        return;
    std::string aside;
    const std::string prefix = (QDir::tempPath() + u'/' + kRestoreAsidePrefix).toStdString();
    if (const std::error_code error = platform::makeFreshPrivateFolder(prefix, aside)) {
        notMade(QStringLiteral("thư mục %1 không nhận quyền truy cập của file (ổ FAT32 hoặc exFAT), mà không tạo được "
                               "thư mục để phục hồi ở chỗ khác %2: %3. Dữ liệu vẫn nằm nguyên trong %4")
                    .arg(QDir::toNativeSeparators(folder), QString::fromStdString(prefix),
                         QString::fromStdString(platform::systemText(error)), working_));
        throw Error(outcome_.why);
    }
    aside_ = QString::fromStdString(aside);
    restored_ = aside_ + u'/' + kRestoreTargetName;
    log_.appendLine(QStringLiteral("Thư mục %1 không nhận quyền truy cập của file (ổ FAT32 hoặc exFAT): bản phục hồi "
                                   "được làm trong %2 rồi chép sang.")
                        .arg(QDir::toNativeSeparators(folder), aside_));
}

void CreatePackageCommand::dropAside()
{
    if (!aside_.isEmpty())
        QDir(aside_).removeRecursively();
    aside_.clear();
}

// The restored and checked copy, from where it was made aside, beside the
// working copy under the restore's own name: written under a temporary name
// and taking that name only once whole and on the device.
void CreatePackageCommand::bringRestoredOver()
{
    if (aside_.isEmpty())
        return;
    const QString target = c_.result.file(kRestoreTargetName);
    QFile::remove(target);
    const Phase timed(c_.phases, "copy restored");
    ProgressLines lines(log_, QStringLiteral("Đang chép bản đã nén gọn %1%..."));
    const platform::CopyResult copied =
        platform::copyFileNoReplace(restored_.toStdString(), target.toStdString(), [&](std::int64_t done, std::int64_t total) {
            if (c_.monitor)
                c_.monitor->pulse();
            lines.report(done, total);
        });
    if (copied.outcome != platform::CopyResult::Outcome::Copied) {
        const QString why = copied.outcome == platform::CopyResult::Outcome::Failed
            ? QStringLiteral("%1: %2").arg(QString::fromStdString(copied.path),
                                          QString::fromStdString(platform::systemText(copied.error)))
            : QStringLiteral("%1 không chép được sang %2").arg(restored_, target);
        removeStalePackage();
        notMade(QStringLiteral("không chép được bản đã nén gọn sang thư mục kết quả: %1. Dữ liệu vẫn nằm nguyên trong "
                               "%2 và bản sao lưu %3")
                    .arg(why, working_, backup_));
        throw Error(QStringLiteral("Không chép được bản đã nén gọn sang thư mục kết quả: ") + why);
    }
    dropAside();
    restored_ = target;
}

// The backup, the restore beside the working copy (which it replaces only
// once it is whole) and the restored copy's check. True when all three went
// well; else the log says which file holds the data, and a failed check is
// also the error box's.
bool CreatePackageCommand::compact()
{
    InProcessCompaction here(c_.scripts, c_.connectionPassword);
    CompactionEngine& engine = c_.engine ? *c_.engine : here;
    WritebackMonitor monitor(c_.monitor, restored_, log_);
    engine.onStep([this, &monitor](CompactionEngine::Step step) {
        monitor.stepStarts(step);
        static const char* const names[] = {"backup", "restore", "check"};
        if (stepPhase_ && c_.phases)
            c_.phases(stepPhase_, false);
        stepPhase_ = names[static_cast<int>(step)];
        if (c_.phases)
            c_.phases(stepPhase_, true);
    });
    const CompactionEngine::Result result = [&] {
        const auto forget = qScopeGuard([&] { engine.onStep({}); }); // it outlives this call
        const Phase timed(c_.phases, "engine, all steps");
        return engine.compact({working_, backup_, restored_, c_.source.text(), c_.result.text()}, log_, &monitor);
    }();
    if (stepPhase_ && c_.phases)
        c_.phases(stepPhase_, false);
    stepPhase_ = nullptr;
    if (result.done)
        return true;
    using Step = CompactionEngine::Step;
    // Before the partial file goes: the engine's words for a full device are
    // often those of what it was doing when it met it (a trigger, an index).
    const QString full = result.failedAt == Step::BackUp  ? deviceFullNote(backup_)
                       : result.failedAt == Step::Restore ? deviceFullNote(restored_)
                                                          : QString();
    if (!result.why.isEmpty() && result.failedAt != Step::Check && !result.stopped)
        log_.appendLine(QStringLiteral("Lỗi: ") + oneLogLine(result.why)
                        + (full.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(full)));
    else if (!full.isEmpty() && !result.stopped)
        log_.appendLine(QStringLiteral("Lỗi: ") + full);
    const QString because = full.isEmpty() ? QString() : QStringLiteral(" vì ") + full;
    removeStalePackage();
    if (result.stopped) {
        // Nothing of the stopped run is worth keeping: the working copy is as it was.
        if (exists(backup_))
            QFile::remove(backup_);
        if (exists(restored_))
            QFile::remove(restored_);
        notMade(QStringLiteral("đã dừng theo yêu cầu. Dữ liệu vẫn nằm nguyên trong %1").arg(working_));
        return false;
    }
    switch (result.failedAt) {
    case Step::BackUp:
        if (exists(backup_))
            QFile::remove(backup_); // a partial backup holds nothing worth keeping
        notMade(QStringLiteral("sao lưu không thành công%2. Dữ liệu vẫn nằm nguyên trong %1").arg(working_, because));
        return false;
    case Step::Restore:
        if (exists(restored_))
            QFile::remove(restored_);
        notMade(QStringLiteral("phục hồi không thành công%3. Dữ liệu vẫn nằm nguyên trong %1 và bản sao lưu %2")
                    .arg(working_, backup_, because));
        return false;
    case Step::Check:
        break;
    }
    QFile::remove(restored_);
    notMade(QStringLiteral("%1. Dữ liệu vẫn nằm nguyên trong %2 và bản sao lưu %3").arg(result.why, working_, backup_));
    throw Error(result.why);
}

// When the device that holds `file` has next to no room left: that it is
// full, in the system's words too; empty otherwise.
QString CreatePackageCommand::deviceFullNote(const QString& file)
{
    const QString folder = QFileInfo(file).absolutePath();
    std::uint64_t free = 0;
    if (platform::freeBytes(folder.toStdString(), free) || free >= kNearlyFullBytes)
        return {};
    return QStringLiteral("thiết bị chứa %1 đã đầy: %2")
        .arg(QDir::toNativeSeparators(folder),
             QString::fromStdString(platform::systemText(std::make_error_code(std::errc::no_space_on_device))));
}

// Checked by then: opening it wrote to its header, so the working copy left
// in the folder and the packaged one are the same bytes.
void CreatePackageCommand::flushRestored()
{
    try {
        flushWithProgress(restored_, true);
    } catch (const Error& e) {
        QFile::remove(restored_);
        removeStalePackage();
        notMade(QStringLiteral("%1. Dữ liệu vẫn nằm nguyên trong %2 và bản sao lưu %3")
                    .arg(e.text(), working_, backup_));
        throw;
    }
}

// The backup's removal, the restored copy's flush, then its rename onto the
// working copy and the folder's flush, once `deflateHasIt`. Nothing is logged
// here: the deflate's lines may still come, and the failure's line must be last.
CreatePackageCommand::CopyOutcome CreatePackageCommand::putRestoredInPlace(std::latch& deflateHasIt)
{
    using Failed = CopyOutcome::Failed;
    {
        const Phase timed(c_.phases, "remove backup");
        if (exists(backup_) && exists(working_))
            QFile::remove(backup_);
    }
    try {
        const Phase timed(c_.phases, "flush restored");
        flushWithProgress(restored_, false);
    } catch (const Error& e) {
        return {Failed::Flush, e, {}};
    }
    deflateHasIt.wait();
    const Phase timed(c_.phases, "replace working copy");
    // Onto the working copy, which is there: Windows' rename would refuse.
    if (const std::error_code error = replaceOwnFile(restored_, working_))
        return {Failed::Rename, std::nullopt, failureWords(error)};
    try {
        flushFolder(QFileInfo(working_).absolutePath()); // the compacted copy's new name
    } catch (const Error& e) {
        return {Failed::Folder, e, {}};
    }
    return {};
}

// `backupKept`: the backup is still there to be named.
bool CreatePackageCommand::replaceWorkingCopy(bool backupKept)
{
    // Onto the working copy, which is there: Windows' rename would refuse.
    if (const std::error_code error = replaceOwnFile(restored_, working_)) {
        removeStalePackage();
        notMade(QStringLiteral("không thay được %1 bằng bản đã nén gọn %2: %3. Dữ liệu vẫn nằm nguyên trong %1")
                    .arg(working_, restored_, failureWords(error)));
        return false;
    }
    try {
        flushFolder(QFileInfo(working_).absolutePath()); // the compacted copy's new name
    } catch (const Error& e) {
        removeStalePackage();
        notMade(backupKept ? QStringLiteral("%1. Dữ liệu nằm trong %2 và bản sao lưu %3").arg(e.text(), working_, backup_)
                           : QStringLiteral("%1. Dữ liệu nằm trong %2").arg(e.text(), working_));
        throw;
    }
    return true;
}

// Under its temporary name; `stop` set ends it as a failure. `opened` is
// called once the restored copy is open in the zipper, which reads it from
// that open file to the end.
void CreatePackageCommand::deflate(const QString& partial, const std::atomic<bool>& stop,
                                   const std::function<void()>& opened)
{
    const Phase timed(c_.phases, "deflate");
    ProgressLines lines(log_, QStringLiteral("Đã nén %1%..."), ProgressLines::kEveryMs, ProgressLines::Quarters::Yes,
                        c_.monitor);
    try {
        QFile::remove(partial);
        c_.zipper.setFileName(partial);
        c_.zipper.setProgressHandler([&](qint64 done, qint64 total) {
            opened();
            if (stop)
                throw Error(QStringLiteral("dừng vì không ghi được bản đã nén gọn xuống thiết bị"));
            if (c_.monitor)
                c_.monitor->pulse();
            lines.report(done, total);
        });
        // The restored copy, under the working copy's name it is about to take.
        if (!c_.zipper.addFile(restored_, kDatabaseFileName))
            throw Error(QStringLiteral("File %1 đã có mục %2").arg(partial, kDatabaseFileName));
        c_.zipper.setPassword(QString());
        c_.zipper.save();
        c_.zipper.close();
        c_.zipper.setProgressHandler({});
    } catch (const Error&) {
        c_.zipper.close();
        c_.zipper.setProgressHandler({});
        throw;
    }
}

// A slow device takes seconds here: the log says it is waiting for it.
void CreatePackageCommand::flushWithProgress(const QString& file, bool pulse)
{
    ProgressLines lines(log_, QStringLiteral("Đang ghi xuống thiết bị %1%..."), ProgressLines::kEveryMs,
                        ProgressLines::Quarters::No, pulse ? c_.monitor : nullptr);
    flushFile(file, [&](qint64 done, qint64 total) {
        if (pulse && c_.monitor)
            c_.monitor->pulse();
        lines.report(done, total);
    });
}

} // namespace qen
