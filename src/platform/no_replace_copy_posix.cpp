#include "platform/no_replace_copy.h"

#include "platform/file_system.h"
#include "platform/flush_observer.h"
#include "platform/system_error_text.h"
#include "platform/unique_handle.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace qen::platform {

namespace {

// Large enough for the device to write at its speed, small enough to report
// often on a slow one.
constexpr size_t kChunkBytes = size_t(16) << 20;

// For a file written front to back: keeps at most two pieces between the page
// cache and the device, the one just written on its way and the one before it
// waited for, so that what is reported done is on the device and the flush at
// the end is short. A file system that cannot do this leaves it all to the flush.
class Writeback {
public:
    // Without `toDevice`, only what is written is counted.
    Writeback(int fd, bool toDevice) : fd_(fd), toDevice_(toDevice) {}
    // Everything before `end` is written to the file; returns how much of it
    // is known to be on the device.
    off_t advance(off_t end)
    {
        if (!toDevice_)
            return end;
        if (end <= started_)
            return onDevice_;
        ::sync_file_range(fd_, started_, end - started_, SYNC_FILE_RANGE_WRITE);
        if (started_ > onDevice_
            && ::sync_file_range(fd_, onDevice_, started_ - onDevice_,
                                 SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER)
                == 0)
            onDevice_ = started_;
        started_ = end;
        return onDevice_;
    }

private:
    int fd_;
    bool toDevice_;
    off_t started_ = 0;
    off_t onDevice_ = 0;
};

// In-kernel copy first; plain read/write where the file system refuses it.
CopyResult copyContent(int in, int out, off_t size, const std::string& from, const std::string& temp,
                       const CopyProgress& progress, bool toDevice)
{
    Writeback writeback(out, toDevice);
    const auto wrote = [&](off_t end) {
        const off_t onDevice = writeback.advance(end);
        if (progress)
            progress(onDevice, size);
    };
    off_t done = 0;
    while (done < size) {
        const size_t want = std::min(kChunkBytes, static_cast<size_t>(size - done));
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, want, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
        wrote(done);
    }
    if (done == size)
        return CopyResult::finished(CopyResult::Outcome::Copied);
    if (::lseek(in, done, SEEK_SET) < 0)
        return CopyResult::failed(CopyResult::Step::Read, from, lastSystemError());
    if (::lseek(out, done, SEEK_SET) < 0)
        return CopyResult::failed(CopyResult::Step::Write, temp, lastSystemError());
    std::vector<char> buf(1 << 20);
    for (size_t sinceChunk = 0;;) {
        const ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return CopyResult::failed(CopyResult::Step::Read, from, lastSystemError());
        if (n == 0)
            return CopyResult::finished(CopyResult::Outcome::Copied);
        for (ssize_t off = 0; off < n;) {
            const ssize_t w = ::write(out, buf.data() + off, static_cast<size_t>(n - off));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return CopyResult::failed(CopyResult::Step::Write, temp,
                              w < 0 ? lastSystemError() : std::make_error_code(std::errc::no_space_on_device));
            off += w;
        }
        done += n;
        sinceChunk += static_cast<size_t>(n);
        if (sinceChunk >= kChunkBytes) {
            sinceChunk = 0;
            wrote(done);
        }
    }
}

// Gives the finished copy its name without ever replacing a file there.
// False with no error when a file of that name is there.
bool putInPlace(const std::string& temp, const std::string& target, std::error_code& error)
{
    if (::link(temp.c_str(), target.c_str()) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // File systems without hard links.
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS) {
        error = lastSystemError();
        return false;
    }
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0)
        return false;
    if (::rename(temp.c_str(), target.c_str()) == 0)
        return true;
    error = lastSystemError();
    return false;
}


// A missing file or folder is the caller's to tell in its own words.
bool missing(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

// The lock that marks a copy as alive, waited for a second at most.
bool lockAlive(int fd)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true; // a file system without locks: nothing marks orphans there either
        ::usleep(10000);
    }
    return false;
}

// A copy that a killed run left behind: its writer held a lock on it while it
// lived, so a temporary file nobody holds is an orphan. One still being
// written by another run keeps its lock and stays.
void removeOrphanedCopies(const std::string& target)
{
    const std::string folder = folderOf(target);
    const std::string prefix = target.substr(target.rfind('/') + 1) + kCopyingSuffix;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    std::vector<std::string> orphans;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            orphans.push_back(folder + '/' + name);
    }
    ::closedir(dir);
    for (const std::string& path : orphans) {
        UniqueHandle fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
        struct stat st {};
        if (fd.valid() && ::fstat(fd.fd(), &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd.fd(), LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
    }
}

} // namespace

CopyResult copyFileNoReplace(const std::string& from, const std::string& to, const CopyProgress& progress,
                             CopyDurability durability)
{
    const bool toDevice = durability == CopyDurability::OnDevice;
    UniqueHandle in{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
    if (!in.valid())
        return missing(errno) ? CopyResult{} : CopyResult::failed(CopyResult::Step::Read, from, lastSystemError());
    struct stat st {};
    if (::fstat(in.fd(), &st) != 0)
        return CopyResult::failed(CopyResult::Step::Read, from, lastSystemError());
    if (!S_ISREG(st.st_mode))
        return {};

    removeOrphanedCopies(to);
    std::string temp = to + kCopyingSuffix + "XXXXXX";
    UniqueHandle out{::mkostemp(temp.data(), O_CLOEXEC)};
    if (!out.valid())
        return missing(errno) ? CopyResult{}
                              : CopyResult::failed(CopyResult::Step::Write, folderOf(to), lastSystemError());
    // Held until closed: this copy is alive. Another run looking for orphans
    // holds a name this fresh for a moment at most, then removes it; a copy
    // whose file went that way could not take its name anyway.
    if (!lockAlive(out.fd())) {
        ::unlink(temp.c_str());
        return CopyResult::failed(CopyResult::Step::Write, temp,
                                  std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    // The working copy is changed later, whatever the master's own mode.
    ::fchmod(out.fd(), (st.st_mode & 0777) | S_IRUSR | S_IWUSR);

    CopyResult result;
    try {
        result = copyContent(in.fd(), out.fd(), st.st_size, from, temp, progress, toDevice);
        if (result.outcome == CopyResult::Outcome::Copied && progress)
            progress(st.st_size, st.st_size);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    // On the device before it takes its name, and the name after it took it:
    // the list opens on it next and the operator works on it from then on.
    // It stays open, and so locked, until it has its name.
    if (result.outcome == CopyResult::Outcome::Copied && toDevice) {
        while (::fsync(out.fd()) != 0) {
            if (errno != EINTR) {
                result = CopyResult::failed(CopyResult::Step::Flush, temp, lastSystemError());
                break;
            }
        }
        if (result.outcome == CopyResult::Outcome::Copied)
            notifyFlushed(Flushed::File, temp);
    }
    if (result.outcome == CopyResult::Outcome::Copied) {
        std::error_code error;
        if (!putInPlace(temp, to, error))
            result = error ? CopyResult::failed(CopyResult::Step::Write, to, error)
                           : CopyResult::finished(CopyResult::Outcome::TargetExists);
    }
    ::unlink(temp.c_str());
    const int closed = ::close(static_cast<int>(out.release()));
    if (closed != 0 && result.outcome == CopyResult::Outcome::Copied) {
        // Too late to take the name back from a copy that did not reach the device.
        result = CopyResult::failed(CopyResult::Step::Write, to, lastSystemError());
        ::unlink(to.c_str());
    }
    if (result.outcome == CopyResult::Outcome::Copied && toDevice) {
        if (const std::error_code error = flushFolder(folderOf(to))) {
            // A name that may not outlast a power loss is no working copy to build on.
            result = CopyResult::failed(CopyResult::Step::Flush, folderOf(to), error);
            ::unlink(to.c_str());
        }
    }
    return result;
}

} // namespace qen::platform
