#include "platform/no_replace_copy.h"

#include "platform/file_system.h"
#include "platform/flush_observer.h"
#include "platform/system_error_text.h"
#include "platform/wide_text.h"

#include <windows.h>

#include <random>
#include <vector>

namespace qen::platform {

namespace {

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    bool close()
    {
        if (!valid())
            return true;
        const bool ok = ::CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE h_;
};

// Small enough that a window fed by progress stays alive on a slow disk.
constexpr size_t kChunkBytes = size_t(32) << 20;
constexpr DWORD kBufferBytes = DWORD(1) << 20;

// Progress counts what was written: Windows has no call to send part of a
// file to the device and wait for it, short of flushing it all.
CopyResult copyContent(HANDLE in, HANDLE out, std::int64_t size, const std::string& from, const std::string& temp,
                       const CopyProgress& progress)
{
    std::int64_t done = 0;
    std::vector<char> buf(kBufferBytes);
    for (size_t sinceChunk = 0;;) {
        DWORD n = 0;
        if (!::ReadFile(in, buf.data(), kBufferBytes, &n, nullptr))
            return CopyResult::failed(CopyResult::Step::Read, from, lastSystemError());
        if (n == 0)
            return CopyResult::finished(CopyResult::Outcome::Copied);
        for (DWORD off = 0; off < n;) {
            DWORD w = 0;
            if (!::WriteFile(out, buf.data() + off, n - off, &w, nullptr))
                return CopyResult::failed(CopyResult::Step::Write, temp, lastSystemError());
            if (w == 0)
                return CopyResult::failed(CopyResult::Step::Write, temp, std::make_error_code(std::errc::no_space_on_device));
            off += w;
        }
        done += n;
        sinceChunk += n;
        if (sinceChunk >= kChunkBytes && progress) {
            sinceChunk = 0;
            progress(done, size);
        }
    }
}

size_t lastSeparator(const std::string& path)
{
    return path.find_last_of("/\\");
}


// A copy that a killed run left behind. A live copy keeps its temporary file
// open without sharing the right to delete it, so deleting fails while it
// writes; a file nobody holds is an orphan and goes.
void removeOrphanedCopies(const std::string& target)
{
    const std::string folder = folderOf(target);
    const size_t cut = lastSeparator(target);
    const std::string prefix = (cut == std::string::npos ? target : target.substr(cut + 1)) + kCopyingSuffix;
    WIN32_FIND_DATAW found {};
    const HANDLE search = ::FindFirstFileW(wideText(folder + '\\' + prefix + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::string> candidates;
    do {
        const std::string name = utf8Text(found.cFileName);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && name.size() == prefix.size() + 6)
            candidates.push_back(folder + '\\' + name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    for (const std::string& path : candidates)
        ::DeleteFileW(wideText(path).c_str());
}

// Made anew, never opened over another file; held open without delete sharing.
// A missing file or folder is the caller's to tell in its own words.
bool missing()
{
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool isFolder(const std::string& path)
{
    const DWORD error = ::GetLastError(); // kept for the caller's lastSystemError()
    const DWORD attributes = ::GetFileAttributesW(wideText(path).c_str());
    ::SetLastError(error);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

HANDLE createTemporary(const std::string& to, std::string& temp)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = to + kCopyingSuffix;
        for (int i = 0; i < 6; ++i)
            temp += kLetters[pick(random)];
        const HANDLE h = ::CreateFileW(wideText(temp).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (h != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS)
            return h;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

CopyResult copyFileNoReplace(const std::string& from, const std::string& to, const CopyProgress& progress,
                             CopyDurability durability)
{
    const bool toDevice = durability == CopyDurability::OnDevice;
    Handle in(::CreateFileW(wideText(from).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in.valid()) {
        // A folder does not open as a file at all: it is no file to copy, not a failing disk.
        if (missing() || isFolder(from))
            return {};
        return CopyResult::failed(CopyResult::Step::Read, from, lastSystemError());
    }
    BY_HANDLE_FILE_INFORMATION info {};
    if (::GetFileType(in.get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(in.get(), &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {};

    removeOrphanedCopies(to);
    std::string temp;
    // Made writable whatever the master's attributes: the working copy is changed later.
    Handle out(createTemporary(to, temp));
    if (!out.valid())
        return missing() ? CopyResult{} : CopyResult::failed(CopyResult::Step::Write, folderOf(to), lastSystemError());

    CopyResult result;
    try {
        const std::int64_t size = (std::int64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        result = copyContent(in.get(), out.get(), size, from, temp, progress);
        if (result.outcome == CopyResult::Outcome::Copied && progress)
            progress(size, size);
    } catch (...) {
        out.close();
        ::DeleteFileW(wideText(temp).c_str());
        throw;
    }
    if (result.outcome == CopyResult::Outcome::Copied && toDevice) {
        if (::FlushFileBuffers(out.get()))
            notifyFlushed(Flushed::File, temp);
        else
            result = CopyResult::failed(CopyResult::Step::Flush, temp, lastSystemError());
    }
    // Closed before it is renamed: a file open without delete sharing cannot be.
    // A copy starting in that moment may take it for an orphan; the move then
    // fails and says so, and nothing is lost but this copy.
    if (!out.close() && result.outcome == CopyResult::Outcome::Copied)
        result = CopyResult::failed(CopyResult::Step::Write, temp, lastSystemError());
    if (result.outcome == CopyResult::Outcome::Copied) {
        // Without MOVEFILE_REPLACE_EXISTING a file of that name stays; write-through
        // returns once the new name is on the device.
        if (!::MoveFileExW(wideText(temp).c_str(), wideText(to).c_str(), toDevice ? MOVEFILE_WRITE_THROUGH : 0)) {
            const DWORD error = ::GetLastError();
            result = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS
                         ? CopyResult::finished(CopyResult::Outcome::TargetExists)
                         : CopyResult::failed(CopyResult::Step::Write, to, {static_cast<int>(error), std::system_category()});
        }
    }
    if (result.outcome != CopyResult::Outcome::Copied) {
        ::DeleteFileW(wideText(temp).c_str());
        return result;
    }
    if (!toDevice)
        return result;
    if (const std::error_code error = flushFolder(folderOf(to)))
        return CopyResult::failed(CopyResult::Step::Flush, folderOf(to), error);
    return result;
}

} // namespace qen::platform
