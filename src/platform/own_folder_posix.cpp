/*
 * Opens, makes, empties and removes folders through descriptors, so that a path is not resolved
 * again once its folder is held. Opening by name goes through openAt, which checks the kind, owner
 * and identity of what it finds; only openFolderAsFound takes a folder without them. Removal opens
 * the folder the same way, empties it through its descriptor and then takes its name out of the
 * parent's. Errors come back as codes, and those that mean "not our folder" are gathered in
 * notOwnFolder.
 */
#include "platform/own_folder.h"

#include <cerrno>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qen::platform {

namespace {

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

// Device and inode together: an inode number alone may repeat on another file system.
FileIdentity identityOf(const struct stat& st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// A folder, not a link, and ours.
std::error_code ownKind(const struct stat& st)
{
    // Only a look that does not follow links can meet this case; without it a link would be
    // reported as merely no folder.
    if (S_ISLNK(st.st_mode))
        return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    if (!S_ISDIR(st.st_mode))
        return std::make_error_code(std::errc::not_a_directory);
    if (st.st_uid != ::geteuid())
        return std::make_error_code(std::errc::permission_denied);
    return {};
}

std::string parentOf(const std::string& path)
{
    // "a" gives ".", "/a" gives "/", and "/x/a" gives "/x".
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + '/' + name;
}

// The name looked at without following it, then opened without following a
// link put there meanwhile: both must be the same folder of ours.
std::error_code openAt(int at, const std::string& name, const std::string& path, OwnFolder& folder)
{
    // One plain name only: O_NOFOLLOW guards just the last part of a path, so with "a/b" a link at
    // "a" would be followed, and ".." would lead out of the parent.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return std::make_error_code(std::errc::invalid_argument);
    struct stat named {};
    if (::fstatat(at, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return lastError();
    if (const std::error_code kind = ownKind(named))
        return kind;
    UniqueHandle fd(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        return errno == ELOOP ? std::make_error_code(std::errc::too_many_symbolic_link_levels) : lastError();
    struct stat opened {};
    if (::fstat(fd.fd(), &opened) != 0)
        return lastError();
    if (const std::error_code kind = ownKind(opened))
        return kind;
    if (!(identityOf(opened) == identityOf(named)))
        return std::make_error_code(std::errc::device_or_resource_busy); // swapped between the two looks
    // Set only once every check has passed; on an error the caller's folder stays as it was.
    folder = OwnFolder(std::move(fd), identityOf(opened), path);
    return {};
}

std::vector<std::string> namesIn(int fd)
{
    std::vector<std::string> names;
    // closedir closes the descriptor it reads from, so it gets a copy and fd stays the caller's.
    // The copy shares its read position with fd, hence the rewind: without it a second listing
    // would start where the first ended.
    const int copy = ::dup(fd);
    if (copy < 0)
        return names;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Empties depth first. The names are gathered before anything is removed, so removing does not
// disturb the listing. The first error is kept and the rest is still tried, so that as much as
// possible goes.
std::error_code emptyFd(int fd, int depth)
{
    // The folder first passed in is depth 0, so folders down to 64 levels below it are emptied.
    // Each level keeps a descriptor open while the deeper ones are worked on, so the limit bounds
    // those as well.
    if (depth > 64)
        return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    std::error_code first;
    for (const std::string& name : namesIn(fd)) {
        struct stat st {};
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone meanwhile
        if (S_ISDIR(st.st_mode)) {
            UniqueHandle inner(::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            // A folder that does not open is not an error yet: if it is empty the unlinkat below
            // still removes it, and if not, that call fails and reports it.
            if (inner.valid()) {
                if (const std::error_code e = emptyFd(inner.fd(), depth + 1); e && !first)
                    first = e;
            }
            if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT && !first)
                first = lastError();
            continue;
        }
        // A file, or a link: the name goes, never what a link leads to.
        if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT && !first)
            first = lastError();
    }
    return first;
}

std::error_code removeAt(int at, const std::string& name, const std::string& path, const FileIdentity* expected)
{
    OwnFolder folder;
    // A name already gone counts as removed.
    if (const std::error_code e = openAt(at, name, path, folder))
        return e == std::errc::no_such_file_or_directory ? std::error_code() : e;
    // Compared before anything is emptied, so another folder now at this name keeps what it holds.
    if (expected && !(folder.identity() == *expected))
        return std::make_error_code(std::errc::device_or_resource_busy);
    if (const std::error_code e = emptyOwnFolder(folder))
        return e;
    // A link swapped in at the name since it was opened is no folder: refused.
    if (::unlinkat(at, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        return lastError();
    return {};
}

} // namespace

// F_DUPFD takes the lowest free number from 512 up and leaves close-on-exec off, which lets
// children inherit it. A first call may give /proc/self/fd/512 and a second one 513.
std::string OwnFolder::pinnedPath() const
{
    if (!valid())
        return {};
    // Above the descriptors programs use, kept open and inherited on purpose.
    const int kept = ::fcntl(handle_.fd(), F_DUPFD, 512);
    return kept < 0 ? std::string() : "/proc/self/fd/" + std::to_string(kept);
}

bool notOwnFolder(const std::error_code& error)
{
    // The last one is what openAt and removeAt give for a folder that is not the one seen or
    // expected before.
    return error == std::errc::too_many_symbolic_link_levels || error == std::errc::not_a_directory
        || error == std::errc::permission_denied || error == std::errc::device_or_resource_busy;
}

std::error_code openOwnFolder(const std::string& path, OwnFolder& folder)
{
    // "/x/a//" becomes "/x/a", so the name is "a" and not empty. "/" stays as it is; its name is
    // empty and openAt refuses it.
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    UniqueHandle parent(::open(parentOf(trimmed).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid())
        return lastError();
    return openAt(parent.fd(), nameOf(trimmed), path, folder);
}

std::error_code openFolderAsFound(const std::string& path, OwnFolder& folder)
{
    // O_DIRECTORY is the one demand made here: links are followed and the owner is not looked at.
    UniqueHandle fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        return lastError();
    struct stat st {};
    if (::fstat(fd.fd(), &st) != 0)
        return lastError();
    folder = OwnFolder(std::move(fd), identityOf(st), path);
    return {};
}

std::error_code openOwnFolderIn(const OwnFolder& parent, const std::string& name, OwnFolder& folder)
{
    return openAt(parent.handle().fd(), name, joined(parent.path(), name), folder);
}

std::error_code makeOwnFolderIn(const OwnFolder& parent, const std::string& name, OwnFolder& folder, bool privateMode)
{
    // The 0777 is narrowed by the process's umask; S_IRWXU leaves nothing to group or others.
    if (::mkdirat(parent.handle().fd(), name.c_str(), privateMode ? S_IRWXU : 0777) != 0)
        return lastError();
    return openOwnFolderIn(parent, name, folder);
}

std::vector<std::string> ownFolderEntries(const OwnFolder& folder)
{
    return folder.valid() ? namesIn(folder.handle().fd()) : std::vector<std::string>();
}

std::error_code emptyOwnFolder(const OwnFolder& folder)
{
    if (!folder.valid())
        return std::make_error_code(std::errc::bad_file_descriptor);
    return emptyFd(folder.handle().fd(), 0);
}

std::error_code removeOwnFolderIn(const OwnFolder& parent, const std::string& name, const FileIdentity* expected)
{
    return removeAt(parent.handle().fd(), name, joined(parent.path(), name), expected);
}

std::error_code removeHeldFolderIn(const OwnFolder& parent, OwnFolder& folder)
{
    if (!folder.valid())
        return {};
    // Both are taken now because the folder is let go before its name is removed.
    const FileIdentity id = folder.identity();
    const std::string name = nameOf(folder.path());
    const std::error_code emptied = emptyOwnFolder(folder);
    // Let go even when emptying failed, so the caller holds nothing afterwards either way.
    folder = {};
    if (emptied)
        return emptied;
    // Emptied already; a name that leads elsewhere now is left.
    return removeOwnFolderIn(parent, name, &id);
}

std::error_code removeOwnFolder(const std::string& path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    UniqueHandle parent(::open(parentOf(trimmed).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // With no parent there is nothing to remove, which counts as success, as a missing name does
    // in removeAt.
    if (!parent.valid())
        return errno == ENOENT ? std::error_code() : lastError();
    return removeAt(parent.fd(), nameOf(trimmed), path, nullptr);
}

} // namespace qen::platform
