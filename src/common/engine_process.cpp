#include "common/engine_process.h"

#include "common/errors.h"
#include "platform/character_type.h"
#include "platform/device_space.h"
#include "platform/file_identity.h"
#include "platform/own_folder.h"
#include "platform/private_folder.h"
#include "platform/standard_input.h"
#include "platform/system_error_text.h"

#include <QByteArray>
#include <QDir>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace qen {

namespace {

constexpr char kSharedLockVariable[] = "QEN10LIC_LOCK_PARENT";

// The user's folder as chosen, and the base it is in when this process
// made it fresh (then it goes with this process).
struct UserFolder {
    platform::OwnFolder base;
    platform::OwnFolder folder;
    bool fresh = false;
};

// Held open to the end of the process, never closed by a destructor at exit:
// the engine's lock files are reached through the handle.
struct LockFolders {
    UserFolder user;
    platform::OwnFolder own; // this process's, inside the user's; none when it shares the user's
    std::string named;       // the folder's path for messages
    std::string engineUses;  // what FIREBIRD_LOCK says
    std::string unavailable; // why none could be had
    bool removed = false;
};

LockFolders& folders()
{
    static LockFolders& f = *new LockFolders;
    return f;
}

void removeOwnLockFolder()
{
    LockFolders& f = folders();
    if (f.removed)
        return;
    f.removed = true;
    platform::removeHeldFolderIn(f.user.folder, f.own);
    if (f.user.fresh)
        platform::removeHeldFolderIn(f.user.base, f.user.folder);
}

// The ending process id of a name `<prefix><id>-…`, when it has that form.
std::string processTagOf(const std::string& name, const std::string& prefix)
{
    if (name.compare(0, prefix.size(), prefix) != 0)
        return {};
    const std::size_t dash = name.find('-', prefix.size());
    return dash == std::string::npos ? std::string() : name.substr(prefix.size(), dash - prefix.size());
}

// Folders of processes that were killed before they could remove theirs,
// removed through `parent`, never through a link.
void removeEndedProcessesFolders(const platform::OwnFolder& parent, const std::string& prefix)
{
    for (const std::string& name : platform::ownFolderEntries(parent)) {
        const std::string tag = processTagOf(name, prefix);
        if (!tag.empty() && platform::processTagEnded(tag))
            platform::removeOwnFolderIn(parent, name);
    }
}

std::string why(const std::string& path, const std::error_code& e)
{
    if (e == std::errc::too_many_symbolic_link_levels)
        return path + ": là một liên kết";
    if (e == std::errc::permission_denied)
        return path + ": không riêng của người dùng này";
    return path + ": " + platform::systemText(e);
}

// The named folder in `base` when it is, or can be made, this user's alone;
// else a fresh one beside it, for this process and its children.
std::error_code userFolderIn(const std::string& base, const std::string& user, UserFolder& out, std::string& failed)
{
    if (std::error_code e = platform::openFolderAsFound(base, out.base)) {
        failed = why(base, e);
        return e;
    }
    if (std::error_code e = platform::safeBaseFolder(out.base)) {
        failed = base + ": người khác có thể đổi tên các thư mục trong đó";
        return e;
    }
    const std::string name = "qen10lic-firebird" + (user.empty() ? std::string() : "-" + user);
    const std::string named = base + '/' + name;
    std::error_code e = platform::makeOwnFolderIn(out.base, name, out.folder, true);
    if (e == std::errc::file_exists)
        e = platform::openOwnFolderIn(out.base, name, out.folder);
    if (!e)
        e = platform::closedToOthers(out.folder);
    if (!e)
        return {};
    out.folder = {};
    if (!platform::notOwnFolder(e)) {
        failed = why(named, e);
        return e;
    }
    // Someone else's, open to others, or a link: never ours to use, nor to change.
    const std::error_code foreign = e;
    const std::string prefix = name + "-p";
    removeEndedProcessesFolders(out.base, prefix);
    if ((e = platform::makeUniqueOwnFolderIn(out.base, prefix + platform::thisProcessTag() + '-', out.folder, true))) {
        failed = why(named + "-…", e);
        return e;
    }
    out.fresh = true;
    // One line for whoever looks at the program's output; the work goes on.
    const std::string line = "Thư mục khóa của Firebird " + why(named, foreign) + ": không dùng và không đụng tới nó; dùng "
        + out.folder.path() + '\n';
    std::fputs(line.c_str(), stderr);
    return {};
}

bool inheritedFolder(const char* inherited, UserFolder& out)
{
    if (!inherited || !*inherited)
        return false;
    return !platform::openOwnFolder(inherited, out.folder) && !platform::closedToOthers(out.folder);
}

} // namespace

std::string choosePrivateLockFolder(const std::string& base, const std::string& user, const char* inherited)
{
    UserFolder chosen;
    std::string failed;
    if (inheritedFolder(inherited, chosen) || (!base.empty() && !userFolderIn(base, user, chosen, failed)))
        return chosen.folder.path();
    return {};
}

void prepareEngineProcess()
{
    platform::detachStandardInput();
    platform::useUtf8CharacterType();
    LockFolders& f = folders();
    QStringList failures;
    bool found = inheritedFolder(std::getenv(kSharedLockVariable), f.user);
    for (const std::string& base : platform::privateFolderBases()) {
        if (found)
            break;
        f.user = {};
        std::string failed;
        found = !userFolderIn(base, platform::thisUserTag(), f.user, failed);
        if (!found)
            failures << QString::fromStdString(failed);
    }
    if (!found) {
        // Never the engine's own folder, shared by every user of the machine:
        // the engine gets one that cannot be made, and no command starts.
        f.unavailable = QStringLiteral("Không có thư mục khóa riêng cho Firebird (%1): chưa làm gì. Hãy kiểm tra "
                                       "XDG_RUNTIME_DIR và TMPDIR")
                            .arg(failures.isEmpty() ? QStringLiteral("không có thư mục nào để tạo")
                                                    : failures.join(QStringLiteral("; ")))
                            .toStdString();
        if (platform::lockFolderOfEachProcess())
            qputenv("FIREBIRD_LOCK", QByteArrayLiteral("/proc/self/qen10lic-no-lock-folder"));
        return;
    }
    qputenv(kSharedLockVariable, QByteArray::fromStdString(f.user.folder.path())); // our children start from it too
    const platform::OwnFolder* used = &f.user.folder;
    if (platform::lockFolderOfEachProcess()) {
        removeEndedProcessesFolders(f.user.folder, "p");
        std::string prefix = "p";
        prefix += platform::thisProcessTag();
        prefix += '-';
        if (!platform::makeUniqueOwnFolderIn(f.user.folder, prefix, f.own, true))
            used = &f.own;
    }
    std::atexit(removeOwnLockFolder); // before the engine's own handlers are set, so after them at exit
    f.named = used->path();
    // Through the handle where the system has a path for it: no rename or link
    // put at a folder's name can send the engine's files elsewhere.
    const std::string pinned = used->pinnedPath();
    const std::optional<platform::FileIdentity> reached =
        pinned.empty() ? std::nullopt : platform::fileIdentity(pinned);
    f.engineUses = reached && *reached == used->identity() ? pinned : f.named;
    // In the platform's separators: Firebird on Windows compares the folder as
    // given with the one the system names for its mapped files, and refuses
    // "C:\...\Local\qen10lic/qen10lic-firebird/p1-..." ("Wrong file for memory mapping").
    qputenv("FIREBIRD_LOCK", QDir::toNativeSeparators(QString::fromStdString(f.engineUses)).toUtf8());
    // An administrator's own choice of the engine's temporary folder stands.
    if (platform::engineTemporaryFilesInPrivateFolder() && qEnvironmentVariableIsEmpty("FIREBIRD_TMP"))
        qputenv("FIREBIRD_TMP", QDir::toNativeSeparators(QString::fromStdString(f.user.folder.path())).toUtf8());
}

void removeEngineLockFolder()
{
    removeOwnLockFolder();
}

QString engineLockFolder()
{
    return QString::fromStdString(folders().named);
}

void requireEngineLockRoom()
{
    const LockFolders& f = folders();
    if (!f.unavailable.empty())
        throw Error(QString::fromStdString(f.unavailable));
    if (f.engineUses.empty())
        return;
    std::uint64_t free = 0;
    const std::error_code error = platform::freeBytes(f.engineUses, free);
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
