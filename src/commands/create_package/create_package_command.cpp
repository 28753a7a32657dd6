#include "create_package_command.h"

#include "connection.h"
#include "dataset.h"
#include "durable_file.h"
#include "errors.h"
#include "file_system.h"
#include "log_line.h"
#include "log_sink.h"
#include "package_check.h"
#include "package_scripts.h"
#include "progress_lines.h"
#include "result_path.h"
#include "script_watch.h"
#include "separate_folders.h"
#include "system_error_text.h"
#include "work_monitor.h"
#include "zipper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <system_error>

namespace qen {

namespace {

// The restore writes here and the result replaces the working copy only once
// it is complete, so a failed restore never costs the pruned data.
const QString kRestoreTargetName = kDatabaseFileName + QStringLiteral(".new");

// The package is written and checked under this name and renamed into place
// only when it is sound and on the device: no file named like the package is
// ever anything but a finished one, whenever the run is cut short.
const QString kPartialPackageName = kPackageFileName + QStringLiteral(".part");

bool exists(const QString& path)
{
    return QFileInfo::exists(path);
}

// A package marked read-only (no write bit at all) is the operator's: it is not
// replaced, whatever rights the running user has.
bool markedReadOnly(const QString& path)
{
    const QFileInfo info(path);
    return info.exists()
        && !(info.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

} // namespace

CreatePackageCommand::CreatePackageCommand(Context context) : c_(std::move(context)) {}

QString CreatePackageCommand::path(const QString& fileName) const
{
    return resultPath(c_.resultFolderText, fileName);
}

void CreatePackageCommand::notMade(const QString& why)
{
    const QString line = oneLogLine(QStringLiteral("Không tạo được file %1: %2").arg(kPackageFileName, why));
    c_.log.appendLine(line);
    outcome_ = CommandOutcome::failed(line);
}

void CreatePackageCommand::removeStalePackage()
{
    const QString package = path(kPackageFileName);
    if (exists(package) && !markedReadOnly(package))
        QFile::remove(package);
    QFile::remove(path(kPartialPackageName));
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
    requireSeparateFolders(c_.sourceFolderText, c_.resultFolderText);

    // The result folder, with every missing parent.
    const QString folder = trimFolderText(c_.resultFolderText);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw Error(QStringLiteral("Unable to create directory"));

    // The engine must have the working copy alone; what was typed into the
    // list goes into it first.
    working_ = path(kDatabaseFileName);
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
    backup_ = path(kBackupFileName);
    restored_ = path(kRestoreTargetName);
    removeLeftovers();
    if (!backUp() || !restore())
        return outcome_;
    checkRestored();
    if (!replaceWorkingCopy())
        return outcome_;
    pack();

    // Only now is the compacted copy on the device, and the backup no longer needed.
    if (exists(backup_) && exists(working_))
        QFile::remove(backup_);
    c_.log.appendLine(QStringLiteral("Đã thực hiện xong!"));
    return CommandOutcome::made();
}

// What a killed run left. Neither is ever the only copy of the data: the
// working copy stays until a restored copy has replaced it, and a package is
// only half one until it has its name.
void CreatePackageCommand::removeLeftovers()
{
    QFile::remove(path(kPartialPackageName));
    QFile::remove(restored_);
    if (exists(backup_))
        QFile::remove(backup_);
}

bool CreatePackageCommand::backUp()
{
    {
        const ScriptWatch watch(c_.scripts, c_.log, backup_);
        c_.scripts.RunBackupScript(working_, backup_);
    }
    if (!c_.scripts.lastRunFailed() && exists(backup_))
        return true;
    if (exists(backup_))
        QFile::remove(backup_); // a partial backup holds nothing worth keeping
    removeStalePackage();
    notMade(QStringLiteral("sao lưu không thành công. Dữ liệu vẫn nằm nguyên trong %1").arg(working_));
    return false;
}

// Beside the working copy, which it replaces only once it is whole.
bool CreatePackageCommand::restore()
{
    {
        const ScriptWatch watch(c_.scripts, c_.log, restored_);
        c_.scripts.RunRestoreScript(backup_, restored_);
    }
    if (!c_.scripts.lastRunFailed() && exists(restored_))
        return true;
    if (exists(restored_))
        QFile::remove(restored_);
    removeStalePackage();
    notMade(QStringLiteral("phục hồi không thành công. Dữ liệu vẫn nằm nguyên trong %1 và bản sao lưu %2")
                .arg(working_, backup_));
    return false;
}

// The restored copy must open with its units before it replaces the working
// copy. Opening it writes to its header, so this comes before the flush and
// the package: the working copy left in the folder and the packaged one are
// the same bytes.
void CreatePackageCommand::checkRestored()
{
    try {
        checkDatabaseOpens(restored_, c_.connectionPassword);
        flushWithProgress(restored_);
    } catch (const Error& e) {
        QFile::remove(restored_);
        removeStalePackage();
        notMade(QStringLiteral("%1. Dữ liệu vẫn nằm nguyên trong %2 và bản sao lưu %3")
                    .arg(e.text(), working_, backup_));
        throw;
    }
}

bool CreatePackageCommand::replaceWorkingCopy()
{
    // Onto the working copy, which is there: Windows' rename would refuse.
    if (const std::error_code error = platform::replaceFile(restored_.toStdString(), working_.toStdString())) {
        removeStalePackage();
        notMade(QStringLiteral("không thay được %1 bằng bản đã nén gọn %2: %3. Dữ liệu vẫn nằm nguyên trong %1")
                    .arg(working_, restored_, QString::fromStdString(platform::systemText(error))));
        return false;
    }
    try {
        flushFolder(QFileInfo(working_).absolutePath()); // the compacted copy's new name
    } catch (const Error& e) {
        removeStalePackage();
        notMade(QStringLiteral("%1. Dữ liệu nằm trong %2 và bản sao lưu %3").arg(e.text(), working_, backup_));
        throw;
    }
    return true;
}

// Under its temporary name until it is sound and on the device.
void CreatePackageCommand::pack()
{
    c_.log.appendLine(QStringLiteral("Bắt đầu thực hiện nén file..."));
    const QString package = path(kPackageFileName);
    if (markedReadOnly(package) || (exists(package) && !QFile::remove(package))) {
        notMade(QStringLiteral("không thay được file cũ %1. Dữ liệu nằm trong %2 và bản sao lưu %3")
                    .arg(package, working_, backup_));
        throw Error(QStringLiteral("Không thay được file %1").arg(package));
    }
    const QString partial = path(kPartialPackageName);
    ProgressLines lines(c_.log, QStringLiteral("Đã nén %1%..."));
    try {
        QFile::remove(partial);
        c_.zipper.setFileName(partial);
        c_.zipper.setProgressHandler([&](qint64 done, qint64 total) {
            if (c_.monitor)
                c_.monitor->pulse();
            lines.report(done, total);
        });
        if (!c_.zipper.addFile(working_))
            throw Error(QStringLiteral("File %1 đã có mục %2").arg(partial, kDatabaseFileName));
        c_.zipper.setPassword(QString());
        c_.zipper.save();
        c_.zipper.close();
        c_.zipper.setProgressHandler({});
        checkPackage(partial, kDatabaseFileName);
        flushWithProgress(partial);
        renameDurably(partial, package);
    } catch (const Error& e) {
        c_.zipper.close();
        c_.zipper.setProgressHandler({});
        QFile::remove(partial);
        notMade(QStringLiteral("%1. Dữ liệu nằm trong %2 và bản sao lưu %3").arg(e.text(), working_, backup_));
        throw;
    }
}

// A slow device takes seconds here: the log says it is waiting for it.
void CreatePackageCommand::flushWithProgress(const QString& file)
{
    ProgressLines lines(c_.log, QStringLiteral("Đang ghi xuống thiết bị %1%..."), ProgressLines::kEveryMs,
                        ProgressLines::Quarters::No);
    flushFile(file, [&](qint64 done, qint64 total) {
        if (c_.monitor)
            c_.monitor->pulse();
        lines.report(done, total);
    });
}

} // namespace qen
