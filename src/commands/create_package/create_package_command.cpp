#include "create_package_command.h"

#include "connection.h"
#include "dataset.h"
#include "durable_file.h"
#include "errors.h"
#include "log_line.h"
#include "log_sink.h"
#include "package_check.h"
#include "package_scripts.h"
#include "result_path.h"
#include "separate_folders.h"
#include "work_monitor.h"
#include "zipper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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
    return resultPath(c_.resultFolderText(), fileName);
}

void CreatePackageCommand::notMade(const QString& why)
{
    c_.log.appendLine(oneLogLine(QStringLiteral("Không tạo được file %1: %2").arg(kPackageFileName, why)));
}

void CreatePackageCommand::removeStalePackage()
{
    const QString package = path(kPackageFileName);
    if (exists(package) && !markedReadOnly(package))
        QFile::remove(package);
    QFile::remove(path(kPartialPackageName));
}

// A few lines while the package is written, and a repaint each time the archiver reports.
void CreatePackageCommand::reportPacking(qint64 done, qint64 total)
{
    if (c_.monitor)
        c_.monitor->pulse();
    if (total <= 0)
        return;
    const int quarter = static_cast<int>(std::min<qint64>(4, done * 4 / total));
    if (quarter == 0 || quarter == 4 || quarter <= reportedQuarter_)
        return;
    reportedQuarter_ = quarter;
    c_.log.appendLine(QStringLiteral("Đã nén %1%...").arg(quarter * 25));
}

void CreatePackageCommand::run()
{
    // 1. Nothing to package before "2. Open", nor after a finished run.
    if (!c_.qdmdv.active())
        return;

    requireSeparateFolders(c_.sourceFolderText(), c_.resultFolderText());

    // 2. The result folder, with every missing parent.
    const QString folder = trimFolderText(c_.resultFolderText());
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw Error(QStringLiteral("Unable to create directory"));

    // 3. The file the package is made of.
    const QString working = path(kDatabaseFileName);

    // 4. Let go of the working copy so the engine has it alone; what was typed
    // into the list goes into it first (a failed post stops here).
    c_.qdmdv.checkBrowseMode();
    if (!c_.cnn.connected() || c_.cnn.database() != working) {
        c_.cnn.close();
        c_.cnn.setDatabase(working);
        c_.cnn.open();
    }
    c_.qdmdv.close();
    c_.cnn.close();

    // What a killed run left. Neither is ever the only copy of the data: the
    // working copy stays until a restored copy has replaced it, and a package
    // is only half one until it has its name.
    QFile::remove(path(kPartialPackageName));
    QFile::remove(path(kRestoreTargetName));

    // 5.-6. Backup.
    const QString backup = path(kBackupFileName);
    if (exists(backup))
        QFile::remove(backup);
    c_.scripts.RunBackupScript(working, backup);
    if (c_.scripts.lastRunFailed() || !exists(backup)) {
        if (exists(backup))
            QFile::remove(backup); // a partial backup holds nothing worth keeping
        removeStalePackage();
        notMade(QStringLiteral("sao lưu không thành công. Dữ liệu vẫn nằm nguyên trong %1").arg(working));
        return;
    }

    // 7.-8. Restore beside the working copy, then put the result in its place.
    const QString restored = path(kRestoreTargetName);
    if (exists(restored))
        QFile::remove(restored);
    c_.scripts.RunRestoreScript(backup, restored);
    if (c_.scripts.lastRunFailed() || !exists(restored)) {
        if (exists(restored))
            QFile::remove(restored);
        removeStalePackage();
        notMade(QStringLiteral("phục hồi không thành công. Dữ liệu vẫn nằm nguyên trong %1 và bản sao lưu %2")
                    .arg(working, backup));
        return;
    }
    // The restored copy must open with its units before it replaces the working
    // copy. Opening it writes to its header, so this comes before the flush and
    // the package: the working copy left in the folder and the packaged one are
    // the same bytes.
    try {
        checkDatabaseOpens(restored, c_.connectionPassword);
        flushFile(restored);
    } catch (const Error& e) {
        QFile::remove(restored);
        removeStalePackage();
        notMade(QStringLiteral("%1. Dữ liệu vẫn nằm nguyên trong %2 và bản sao lưu %3")
                    .arg(e.text(), working, backup));
        throw;
    }
    if (std::rename(QFile::encodeName(restored).constData(), QFile::encodeName(working).constData()) != 0) {
        const QString why = QString::fromStdString(std::generic_category().message(errno));
        removeStalePackage();
        notMade(QStringLiteral("không thay được %1 bằng bản đã nén gọn %2: %3. Dữ liệu vẫn nằm nguyên trong %1")
                    .arg(working, restored, why));
        return;
    }
    try {
        flushFolder(QFileInfo(working).absolutePath()); // the compacted copy's new name
    } catch (const Error& e) {
        removeStalePackage();
        notMade(QStringLiteral("%1. Dữ liệu nằm trong %2 và bản sao lưu %3").arg(e.text(), working, backup));
        throw;
    }

    // 9.-11. The package, under its temporary name until it is sound and on the device.
    c_.log.appendLine(QStringLiteral("Bắt đầu thực hiện nén file..."));
    const QString package = path(kPackageFileName);
    if (markedReadOnly(package) || (exists(package) && !QFile::remove(package))) {
        notMade(QStringLiteral("không thay được file cũ %1. Dữ liệu nằm trong %2 và bản sao lưu %3")
                    .arg(package, working, backup));
        throw Error(QStringLiteral("Không thay được file %1").arg(package));
    }
    const QString partial = path(kPartialPackageName);
    try {
        QFile::remove(partial);
        c_.Zip.setFileName(partial);
        reportedQuarter_ = 0;
        c_.Zip.setProgressHandler([this](qint64 done, qint64 total) { reportPacking(done, total); });
        if (!c_.Zip.addFile(working))
            throw Error(QStringLiteral("File %1 đã có mục %2").arg(partial, kDatabaseFileName));
        c_.Zip.setPassword(QString());
        c_.Zip.save();
        c_.Zip.close();
        c_.Zip.setProgressHandler({});
        checkPackage(partial, kDatabaseFileName);
        flushFile(partial);
        renameDurably(partial, package);
    } catch (const Error& e) {
        c_.Zip.close();
        c_.Zip.setProgressHandler({});
        QFile::remove(partial);
        notMade(QStringLiteral("%1. Dữ liệu nằm trong %2 và bản sao lưu %3").arg(e.text(), working, backup));
        throw;
    }

    // 12. Only now is the compacted copy on the device, and the backup no longer needed.
    if (exists(backup) && exists(working))
        QFile::remove(backup);

    // 13.
    c_.log.appendLine(QStringLiteral("Đã thực hiện xong!"));
}

} // namespace qen
