#include "platform/private_folder.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qen::platform {

namespace {

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

// Ours alone: a folder, owned by us, nothing for group or others.
std::error_code privateKind(const struct stat& st)
{
    if (S_ISLNK(st.st_mode))
        return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    if (!S_ISDIR(st.st_mode))
        return std::make_error_code(std::errc::not_a_directory);
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return std::make_error_code(std::errc::permission_denied);
    return {};
}

} // namespace

std::error_code usePrivateFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), S_IRWXU) != 0 && errno != EEXIST)
        return lastError();
    // The name first, without following it; then the folder itself, opened
    // without following a link put there meanwhile, must be the same one.
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0)
        return lastError();
    if (const std::error_code kind = privateKind(named))
        return kind;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    struct stat opened {};
    const bool read = ::fstat(fd, &opened) == 0;
    const std::error_code statError = read ? std::error_code() : lastError();
    ::close(fd);
    if (!read)
        return statError;
    if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        return std::make_error_code(std::errc::device_or_resource_busy);
    return privateKind(opened);
}

std::error_code safeBaseFolder(const OwnFolder& base)
{
    struct stat st {};
    if (::fstat(base.handle().fd(), &st) != 0)
        return lastError();
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return std::make_error_code(std::errc::permission_denied);
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
        return std::make_error_code(std::errc::permission_denied);
    return {};
}

std::error_code closedToOthers(const OwnFolder& folder)
{
    struct stat st {};
    if (::fstat(folder.handle().fd(), &st) != 0)
        return lastError();
    return (st.st_mode & (S_IRWXG | S_IRWXO)) != 0 ? std::make_error_code(std::errc::permission_denied)
                                                   : std::error_code();
}

std::error_code makeFreshPrivateFolder(const std::string& prefix, std::string& path)
{
    std::vector<char> name(prefix.begin(), prefix.end());
    for (char c : std::string("XXXXXX"))
        name.push_back(c);
    name.push_back('\0');
    // mkdtemp makes it 0700 and never reuses a name that is there.
    if (!::mkdtemp(name.data()))
        return lastError();
    path = name.data();
    return {};
}

std::string privateFolderBase()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime ? std::string(runtime) : std::string("/tmp");
}

std::vector<std::string> privateFolderBases()
{
    std::vector<std::string> bases;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        bases.emplace_back(runtime);
    const char* tmp = std::getenv("TMPDIR");
    bases.emplace_back(tmp && *tmp ? tmp : "/tmp");
    if (bases.size() == 2 && bases[0] == bases[1])
        bases.pop_back();
    return bases;
}

std::string thisUserTag()
{
    return std::to_string(::getuid());
}

bool lockFolderOfEachProcess()
{
    return true;
}

bool engineTemporaryFilesInPrivateFolder()
{
    return false;
}

std::string thisProcessTag()
{
    return std::to_string(::getpid());
}

bool processTagEnded(const std::string& tag)
{
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(tag.c_str(), &end, 10);
    if (tag.empty() || *end != '\0' || errno != 0 || pid <= 0)
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace qen::platform
