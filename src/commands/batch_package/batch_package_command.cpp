#include "batch_package_command.h"

#include "connection.h"
#include "create_package_command.h"
#include "dataset.h"
#include "dialogs.h"
#include "errors.h"
#include "hardware_threads.h"
#include "ibescript_component.h"
#include "log_line.h"
#include "log_sink.h"
#include "open_command.h"
#include "package_scripts.h"
#include "regular_file.h"
#include "result_path.h"
#include "separate_folders.h"
#include "table_triggers.h"
#include "transaction.h"
#include "unit_to_keep.h"
#include "work_monitor.h"
#include "zipper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace qen {

namespace {

using F = TUnitDataSet::Field;

// Inside the result folder, so the copies stay on one device; a leading dot
// keeps it out of the operator's way. Only this program writes there.
const QString kScratchFolderName = QStringLiteral(".qen10lic-tam");

// A unit's own lines: of the engine's progress only the outcome is wanted.
class UnitLog final : public LogSink {
public:
    void appendLine(const QString& line) override { lines << line; }
    QStringList lines;
};

// "2. Open" asks nothing here: what it would show becomes the unit's error.
class NoBoxes final : public Dialogs {
public:
    void showMessage(const QString& text) override { messages << text; }
    void showError(const QString&, const QString& text) override { messages << text; }
    bool confirm(const QString&) override { return false; }
    QStringList messages;
};

// The scripts' lines go to `log` while this lives.
class RedirectedLog {
public:
    RedirectedLog(PackageScripts& scripts, LogSink& log) : scripts_(scripts), before_(scripts.redirectLog(log)) {}
    ~RedirectedLog() { scripts_.redirectLog(before_); }
    RedirectedLog(const RedirectedLog&) = delete;
    RedirectedLog& operator=(const RedirectedLog&) = delete;

private:
    PackageScripts& scripts_;
    LogSink& before_;
};

// "2. Open" from `sourceFolder` into `folder` on the given list.
void openCopy(const QString& sourceFolder, const QString& folder, TConnection& cnn, TUnitDataSet& units,
              const QString& password, WorkMonitor& monitor)
{
    NoBoxes boxes;
    try {
        runOpenCommand(sourceFolder, folder, cnn, units, boxes, password, monitor);
    } catch (const SilentAbort&) {
        throw Error(boxes.messages.join(QStringLiteral(" ")));
    }
    if (!boxes.messages.isEmpty())
        throw Error(boxes.messages.join(QStringLiteral(" ")));
}

// "4. Tạo file" for the list open on `folder`; throws unless it made the package.
void createPackage(const QString& folder, const QString& sourceFolder, TConnection& cnn, TUnitDataSet& units,
                   PackageScripts& scripts, const QString& password, WorkMonitor& monitor, unsigned zipThreads = 0)
{
    UnitLog log;
    const RedirectedLog redirected(scripts, log);
    Zipper zip;
    zip.setThreadCount(zipThreads);
    CreatePackageCommand command({folder, sourceFolder, cnn, units, scripts, zip, log, password, &monitor});
    const CommandOutcome outcome = command.run();
    if (!outcome.isMade()) {
        // The last error the engine reported says more than the closing line.
        QString why = outcome.why;
        for (const QString& line : log.lines)
            if (line.startsWith(QStringLiteral("Lỗi")))
                why = line + QStringLiteral(" — ") + outcome.why;
        throw Error(why.isEmpty() ? QStringLiteral("không tạo được file") : why);
    }
}

QString textOf(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Error*>(&e))
        return own->text();
    return QString::fromUtf8(e.what());
}

// The rows of `units` whose TT is not among `keep`.
std::vector<int> rowsOutside(const TUnitDataSet& units, const std::unordered_set<std::int64_t>& keep)
{
    std::vector<int> rows;
    for (int r = 0; r < units.rowCount(); ++r) {
        const QVariant tt = units.value(r, F::TT);
        if (!tt.isValid() || !keep.count(tt.toLongLong()))
            rows.push_back(r);
    }
    return rows;
}

} // namespace

struct BatchPackageCommand::Result {
    bool made = false;
    QString error; // when not made
};

struct BatchPackageCommand::Source {
    QString folderText;   // what each unit's "2. Open" copies from
    bool scratch = false; // a folder of ours, removed at the end
};

BatchPackageCommand::BatchPackageCommand(Context context) : c_(std::move(context)) {}

QString BatchPackageCommand::unitFolderName(std::int64_t tt)
{
    return QString::number(tt);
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

BatchPackageCommand::Outcome BatchPackageCommand::run()
{
    resultFolder_ = trimFolderText(c_.resultFolderText);
    check();

    const int total = static_cast<int>(c_.units.size());
    c_.log.appendLine(QStringLiteral("Bắt đầu tạo file cho %1 đơn vị, mỗi đơn vị một thư mục theo TT trong %2 "
                                     "(nhấn Esc để dừng sau đơn vị đang làm)...")
                          .arg(total)
                          .arg(resultFolder_));

    // Work done by hand is left as it is.
    std::vector<int> todoRows;
    std::unordered_set<std::int64_t> skipped;
    std::unordered_set<std::int64_t> todo;
    for (int k = 0; k < total; ++k) {
        const std::int64_t tt = c_.units[static_cast<size_t>(k)].tt;
        if (QFileInfo::exists(resultFolder_ + u'/' + unitFolderName(tt) + u'/' + kDatabaseFileName)) {
            skipped.insert(tt);
        } else {
            todo.insert(tt);
            todoRows.push_back(k);
        }
    }

    Outcome out;
    Source source{c_.sourceFolderText, false};
    if (!todo.empty() && !c_.monitor.stopRequested())
        source = prepareSource(todo);
    const auto dropScratch = qScopeGuard([&] {
        if (source.scratch)
            QDir(source.folderText).removeRecursively();
    });

    // Each unit's line in the units' order, as soon as it and those before it are over.
    std::vector<std::optional<Result>> results(static_cast<size_t>(total));
    int reported = 0;
    std::mutex resultsGuard;
    const auto report = [&] {
        const std::lock_guard lock(resultsGuard);
        for (; reported < total; ++reported) {
            const Unit& u = c_.units[static_cast<size_t>(reported)];
            const QString head = QStringLiteral("[%1/%2] TT %3: ").arg(reported + 1).arg(total).arg(u.tt);
            if (skipped.count(u.tt)) {
                ++out.skipped;
                c_.log.appendLine(head + QStringLiteral("bỏ qua, thư mục %1 đã có %2")
                                             .arg(resultFolder_ + u'/' + unitFolderName(u.tt), kDatabaseFileName));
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

    const unsigned threads =
        std::min<unsigned>(c_.threads ? c_.threads : std::min(platform::hardwareThreads(), kMaxThreads),
                           static_cast<unsigned>(std::max<size_t>(todoRows.size(), 1)));
    if (c_.newBridge && threads > 1) {
        makeSideBySide(todoRows, source, threads, results, resultsGuard, report);
    } else {
        for (int k : todoRows) {
            report();
            if (c_.monitor.stopRequested())
                break;
            const Result r = attempt(c_.units[static_cast<size_t>(k)], source, c_.scripts, c_.monitor, 0);
            {
                const std::lock_guard lock(resultsGuard);
                results[static_cast<size_t>(k)] = r;
            }
            c_.monitor.pulse();
        }
    }
    report();
    if (reported < total) {
        out.stopped = true;
        c_.log.appendLine(QStringLiteral("Đã dừng theo yêu cầu trước đơn vị %1/%2.").arg(reported + 1).arg(total));
    }

    const int notDone = total - out.made - out.failed - out.skipped;
    c_.log.appendLine(QStringLiteral("Kết quả: tạo được %1, lỗi %2, bỏ qua %3%4.")
                          .arg(out.made)
                          .arg(out.failed)
                          .arg(out.skipped)
                          .arg(notDone > 0 ? QStringLiteral(", chưa làm %1").arg(notDone) : QString()));
    return out;
}

// One copy of the master cut down to the batch's units and compacted, for
// every unit to start from; the master itself where that would not be the same.
BatchPackageCommand::Source BatchPackageCommand::prepareSource(const std::unordered_set<std::int64_t>& todo)
{
    const QString scratch = resultFolder_ + u'/' + kScratchFolderName;
    QDir(scratch).removeRecursively(); // what a killed run left
    const Source plain{c_.sourceFolderText, false};
    try {
        if (!QDir().mkpath(scratch))
            throw Error(QStringLiteral("không tạo được thư mục %1").arg(scratch));
        TConnection cnn;
        TTransaction trans(cnn);
        TUnitDataSet units(cnn, trans);
        openCopy(c_.sourceFolderText, scratch, cnn, units, c_.connectionPassword, c_.monitor);
        if (userTriggerCount(cnn, trans, QStringLiteral("DMDV")) > 0) {
            c_.log.appendLine(QStringLiteral("Bảng DMDV có trigger: mỗi đơn vị được làm từ file gốc, đúng như "
                                             "khi làm bằng tay (chậm hơn)."));
            cnn.close();
            QDir(scratch).removeRecursively();
            return plain;
        }
        units.removeRowsAtOnce(rowsOutside(units, todo));
        createPackage(scratch, c_.sourceFolderText, cnn, units, c_.scripts, c_.connectionPassword, c_.monitor);
    } catch (const std::exception& e) {
        // Slower, not worse: every unit then starts from the master.
        c_.log.appendLine(oneLogLine(QStringLiteral("Không chuẩn bị được bản sao chung (%1); mỗi đơn vị được làm từ "
                                                    "file gốc.")
                                         .arg(textOf(e))));
        QDir(scratch).removeRecursively();
        return plain;
    }
    return {scratch, true};
}

BatchPackageCommand::Result BatchPackageCommand::attempt(const Unit& unit, const Source& source,
                                                         PackageScripts& scripts, WorkMonitor& monitor,
                                                         unsigned zipThreads)
{
    try {
        makeUnit(unit, source, scripts, monitor, zipThreads);
        return {true, QString()};
    } catch (const std::exception& e) {
        return {false, textOf(e)};
    } catch (...) {
        return {false, QStringLiteral("lỗi không xác định")};
    }
}

// Workers take the units in order, each through a bridge and scripts of its
// own; this thread writes the lines and keeps the window alive meanwhile. Esc
// lets the units under way end and starts no other.
void BatchPackageCommand::makeSideBySide(const std::vector<int>& todo, const Source& source, unsigned threads,
                                         std::vector<std::optional<Result>>& results, std::mutex& guard,
                                         const std::function<void()>& report)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::atomic<unsigned> running{threads};
    std::condition_variable changed;
    const auto finish = [&](int k, Result r) {
        {
            const std::lock_guard lock(guard);
            results[static_cast<size_t>(k)] = std::move(r);
        }
        changed.notify_one();
    };
    const auto work = [&] {
        std::unique_ptr<TIBEScriptComponent> bridge;
        std::unique_ptr<PackageScripts> scripts;
        UnitLog unused;
        NoWorkMonitor none; // only the main thread may pump window events
        QString setUpError;
        try {
            bridge = c_.newBridge();
            scripts = std::make_unique<PackageScripts>(*bridge, unused, std::function<void()>());
            scripts->setPassword(c_.scriptPassword);
        } catch (const std::exception& e) {
            setUpError = textOf(e);
        }
        while (!stop) {
            const size_t j = next++;
            if (j >= todo.size())
                break;
            const int k = todo[j];
            // One deflating thread each: the units already keep the cores busy.
            finish(k, scripts ? attempt(c_.units[static_cast<size_t>(k)], source, *scripts, none, 1)
                              : Result{false, setUpError});
        }
        scripts.reset();
        bridge.reset();
        --running;
        changed.notify_one();
    };
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (unsigned i = 0; i < threads; ++i)
        workers.emplace_back(work);
    while (running > 0) {
        {
            std::unique_lock lock(guard);
            changed.wait_for(lock, std::chrono::milliseconds(30));
        }
        report();
        c_.monitor.pulse();
        if (c_.monitor.stopRequested())
            stop = true;
    }
    for (std::thread& t : workers)
        t.join();
}

void BatchPackageCommand::makeUnit(const Unit& unit, const Source& source, PackageScripts& scripts,
                                   WorkMonitor& monitor, unsigned zipThreads)
{
    const QString folder = resultFolder_ + u'/' + unitFolderName(unit.tt);
    const bool existed = QFileInfo(folder).isDir();
    // A unit that fails leaves nothing that a later run would take for work
    // done by hand, nor anything named like a result.
    auto cleanUp = qScopeGuard([&] {
        if (!existed) {
            QDir(folder).removeRecursively();
            return;
        }
        for (const QString& name : {kDatabaseFileName, kBackupFileName, kDatabaseFileName + QStringLiteral(".new"),
                                    kPackageFileName + QStringLiteral(".part")})
            QFile::remove(folder + u'/' + name);
    });
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("không tạo được thư mục %1").arg(folder));

    {
        TConnection cnn;
        TTransaction trans(cnn);
        TUnitDataSet units(cnn, trans);
        openCopy(source.folderText, folder, cnn, units, c_.connectionPassword, monitor);

        // "3.1" keeping the unit as the master holds it, all at once: the copy
        // is of no use half-pruned.
        int row = 0;
        for (; row < units.rowCount(); ++row) {
            const QVariant tt = units.value(row, F::TT);
            if (tt.isValid() && tt.toLongLong() == unit.tt)
                break;
        }
        if (row == units.rowCount())
            throw Error(QStringLiteral("file gốc không có đơn vị TT = %1").arg(unit.tt));
        const UnitToKeep kept{unit.tt, units.value(row, F::TEN_CQ1).toString(), units.value(row, F::TEN_CQ2).toString()};
        units.removeRowsAtOnce(rowsDeletedToKeep(units, kept));
        createPackage(folder, c_.sourceFolderText, cnn, units, scripts, c_.connectionPassword, monitor, zipThreads);
    }
    cleanUp.dismiss();
}

} // namespace qen
