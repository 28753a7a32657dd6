#include "create_package_command.h"

#include "connection.h"
#include "dataset.h"
#include "errors.h"
#include "log_sink.h"
#include "package_check.h"
#include "package_scripts.h"
#include "result_path.h"
#include "separate_folders.h"
#include "zipper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace qen {

namespace {

// The restore writes here and the result replaces the working copy only once
// it is complete, so a failed restore never costs the pruned data.
const QString kRestoreTargetName = kDatabaseFileName + QStringLiteral(".new");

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
    c_.log.appendLine(QStringLiteral("Không tạo được file %1: %2").arg(kPackageFileName, why));
}

void CreatePackageCommand::removeStalePackage()
{
    const QString package = path(kPackageFileName);
    if (exists(package) && !markedReadOnly(package))
        QFile::remove(package);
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
    if (std::rename(QFile::encodeName(restored).constData(), QFile::encodeName(working).constData()) != 0) {
        removeStalePackage();
        notMade(QStringLiteral("không thay được %1 bằng bản đã nén gọn %2. Dữ liệu vẫn nằm nguyên trong %1")
                    .arg(working, restored));
        return;
    }

    // 9.-11. The package.
    c_.log.appendLine(QStringLiteral("Bắt đầu thực hiện nén file..."));
    const QString package = path(kPackageFileName);
    if (markedReadOnly(package) || (exists(package) && !QFile::remove(package))) {
        notMade(QStringLiteral("không thay được file cũ %1. Dữ liệu nằm trong %2 và bản sao lưu %3")
                    .arg(package, working, backup));
        throw Error(QStringLiteral("Không thay được file %1").arg(package));
    }
    try {
        c_.Zip.setFileName(package);
        if (!c_.Zip.addFile(working))
            throw Error(QStringLiteral("File %1 đã có mục %2").arg(package, kDatabaseFileName));
        c_.Zip.setPassword(QString());
        c_.Zip.save();
        c_.Zip.close();
        checkPackage(package, kDatabaseFileName);
        checkDatabaseOpens(working, c_.connectionPassword);
    } catch (const Error& e) {
        c_.Zip.close();
        QFile::remove(package);
        notMade(QStringLiteral("%1. Dữ liệu nằm trong %2 và bản sao lưu %3").arg(e.text(), working, backup));
        throw;
    }

    // 12.
    if (exists(backup) && exists(working))
        QFile::remove(backup);

    // 13.
    c_.log.appendLine(QStringLiteral("Đã thực hiện xong!"));
}

} // namespace qen
