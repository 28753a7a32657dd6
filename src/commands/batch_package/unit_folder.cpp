#include "commands/batch_package/unit_folder.h"

#include "common/durable_file.h"
#include "common/errors.h"
#include "common/read_only_mark.h"
#include "common/result_path.h"
#include "platform/file_system.h"
#include "platform/own_folder.h"
#include "platform/system_error_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <filesystem>

namespace qen {

namespace {

std::string native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString systemText(const std::error_code& e)
{
    return QString::fromStdString(platform::systemText(e));
}

Error notMoved(const QString& from, const QString& to, const std::error_code& e)
{
    return Error(QStringLiteral("không chuyển được %1 thành %2: %3").arg(from, to, systemText(e)));
}

void move(const QString& from, const QString& to, bool replace)
{
    const std::error_code e =
        replace ? platform::replaceFile(native(from), native(to)) : platform::renameNoReplace(native(from), native(to));
    if (e)
        throw notMoved(from, to, e);
}

// Best effort on the way out of a failure: the first error is what is reported.
void moveBack(const QString& from, const QString& to, bool replace)
{
    replace ? platform::replaceFile(native(from), native(to)) : platform::renameNoReplace(native(from), native(to));
}

void placeWholeFolder(const QString& staging, const QString& unitFolder)
{
    // A folder of that name made meanwhile is neither replaced nor entered.
    move(staging, unitFolder, false);
    auto back = qScopeGuard([&] { moveBack(unitFolder, staging, false); });
    flushFolder(QFileInfo(unitFolder).absolutePath());
    back.dismiss();
}

void placeIntoFolder(const QString& staging, const QString& unitFolder)
{
    const QString package = unitFolder + u'/' + kPackageFileName;
    const QString database = unitFolder + u'/' + kDatabaseFileName;
    const QString ourPackage = staging + u'/' + kPackageFileName;
    const QString ourDatabase = staging + u'/' + kDatabaseFileName;
    const QString oldPackage = staging + u'/' + kOldPackageName;
    if (QFileInfo::exists(database))
        throw Error(QStringLiteral("thư mục %1 đã có %2 (làm bằng tay trong lúc chạy), không thay")
                        .arg(unitFolder, kDatabaseFileName));
    if (markedReadOnly(package))
        throw Error(QStringLiteral("không thay được file cũ %1").arg(package));
    // An old package is replaced as "4. Tạo file" replaces it, but held by a
    // second name until the unit is in place, so a failure can put it back.
    bool hadOld = false;
    if (QFileInfo(package).isFile()) {
        std::error_code e;
        std::filesystem::create_hard_link(native(package), native(oldPackage), e);
        if (e)
            throw Error(QStringLiteral("không giữ được file cũ %1: %2").arg(package, systemText(e)));
        hadOld = true;
    }
    // The package first: one left alone by a cut run is a finished package,
    // and the unit, having no working copy, is made again by the next run.
    move(ourPackage, package, true);
    auto packageBack = qScopeGuard([&] {
        if (hadOld)
            moveBack(oldPackage, package, true);
        else
            moveBack(package, ourPackage, false);
    });
    // Never over an operator's working copy, also one that came a moment ago.
    move(ourDatabase, database, false);
    auto databaseBack = qScopeGuard([&] { moveBack(database, ourDatabase, false); });
    flushFolder(unitFolder);
    databaseBack.dismiss();
    packageBack.dismiss();
}

} // namespace

void placeUnit(const QString& staging, const QString& unitFolder)
{
    if (!QFileInfo::exists(unitFolder))
        placeWholeFolder(staging, unitFolder);
    else
        placeIntoFolder(staging, unitFolder);
}

void discardUnit(const QString& staging)
{
    platform::removeOwnFolder(native(staging));
}

} // namespace qen
