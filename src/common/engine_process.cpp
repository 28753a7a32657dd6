#include "common/engine_process.h"

#include "common/errors.h"
#include "platform/character_type.h"
#include "platform/device_space.h"
#include "platform/private_folder.h"
#include "platform/standard_input.h"
#include "platform/system_error_text.h"

#include <QByteArray>
#include <QDir>

#include <cstdlib>

namespace qen {

namespace {

std::string lockFolder_;
std::string ownLockFolder_;

constexpr char kSharedLockVariable[] = "QEN10LIC_LOCK_PARENT";

void removeOwnLockFolder()
{
    platform::removeFolderOfFiles(ownLockFolder_);
}

// Folders "p<id>-…" of processes that were killed before they could remove theirs.
void removeEndedProcessesFolders(const std::string& shared)
{
    for (const std::string& name : platform::folderEntries(shared)) {
        const std::size_t dash = name.find('-');
        if (name.size() < 2 || name[0] != 'p' || dash == std::string::npos)
            continue;
        if (platform::processTagEnded(name.substr(1, dash - 1)))
            platform::removeFolderOfFiles(shared + '/' + name);
    }
}

// A folder of this process's own inside the user's; the user's itself when
// none can be made.
std::string ownFolderIn(const std::string& shared)
{
    removeEndedProcessesFolders(shared);
    std::string own;
    if (platform::makeFreshPrivateFolder(shared + "/p" + platform::thisProcessTag() + '-', own))
        return shared;
    ownLockFolder_ = own;
    std::atexit(removeOwnLockFolder); // before the engine's own handlers are set, so after them at exit
    return own;
}


} // namespace

std::string choosePrivateLockFolder(const std::string& base, const std::string& user, const char* inherited)
{
    if (inherited && *inherited && !platform::usePrivateFolder(inherited))
        return inherited;
    if (base.empty())
        return {};
    const std::string named = base + "/qen10lic-firebird" + (user.empty() ? std::string() : "-" + user);
    if (!platform::usePrivateFolder(named))
        return named;
    // Someone else's, or a link: never ours to use, nor to change.
    std::string fresh;
    if (!platform::makeFreshPrivateFolder(named + '-', fresh))
        return fresh;
    return {};
}

void prepareEngineProcess()
{
    platform::detachStandardInput();
    platform::useUtf8CharacterType();
    const std::string shared = choosePrivateLockFolder(platform::privateFolderBase(), platform::thisUserTag(),
                                                       std::getenv(kSharedLockVariable));
    // With none, the engine takes its own folder and says why if that fails.
    if (shared.empty())
        return;
    qputenv(kSharedLockVariable, QByteArray::fromStdString(shared)); // our children start from it too
    lockFolder_ = platform::lockFolderOfEachProcess() ? ownFolderIn(shared) : shared;
    // In the platform's separators: Firebird on Windows compares the folder as
    // given with the one the system names for its mapped files, and refuses
    // "C:\...\Local\qen10lic/qen10lic-firebird/p1-..." ("Wrong file for memory mapping").
    qputenv("FIREBIRD_LOCK", QDir::toNativeSeparators(QString::fromStdString(lockFolder_)).toUtf8());
    // An administrator's own choice of the engine's temporary folder stands.
    if (platform::engineTemporaryFilesInPrivateFolder() && qEnvironmentVariableIsEmpty("FIREBIRD_TMP"))
        qputenv("FIREBIRD_TMP", QDir::toNativeSeparators(QString::fromStdString(shared)).toUtf8());
}

QString engineLockFolder()
{
    return QString::fromStdString(lockFolder_);
}

void requireEngineLockRoom()
{
    if (lockFolder_.empty())
        return;
    std::uint64_t free = 0;
    const std::error_code error = platform::freeBytes(lockFolder_, free);
    if (error)
        throw Error(QStringLiteral("Không xem được chỗ trống của thư mục khóa của Firebird %1: %2")
                        .arg(engineLockFolder(), QString::fromStdString(platform::systemText(error))));
    if (free < kEngineLockRoom)
        throw Error(QStringLiteral("Thư mục khóa của Firebird %1 chỉ còn %2 KB trống, cần ít nhất %3 KB: hãy giải "
                                   "phóng chỗ trên thiết bị chứa nó")
                        .arg(engineLockFolder())
                        .arg(free >> 10)
                        .arg(kEngineLockRoom >> 10));
}

} // namespace qen
