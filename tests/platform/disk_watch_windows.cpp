/*
 * Collects the paths of files that appear in watched folders. The constructor starts an
 * asynchronous read on each folder and then one thread; run() waits for the reads to complete,
 * passes their records to record() and asks again. That thread and the callers share names_ and
 * overflowed_ under mutex_, while watched_ is filled before the thread starts and needs no lock.
 * Call catchUp() before seen(), or the latest changes may not have arrived yet.
 */
#include "disk_watch_windows.h"

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <stdexcept>

namespace qen::test {

struct DiskWatch::Watched {
    std::wstring path;
    bool subtree = false;
    HANDLE folder = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped {};
    // ReadDirectoryChangesW needs a DWORD-aligned buffer. The system writes here while a read is
    // pending, so the object must neither move nor be freed until then.
    alignas(DWORD) unsigned char buffer[64 * 1024];

    void ask()
    {
        ::ResetEvent(overlapped.hEvent);
        // The filter covers file names: making, renaming or deleting a file completes the read, a
        // new folder or changed contents do not.
        if (!::ReadDirectoryChangesW(folder, buffer, sizeof buffer, subtree, FILE_NOTIFY_CHANGE_FILE_NAME, nullptr,
                                     &overlapped, nullptr))
            throw std::runtime_error("ReadDirectoryChangesW: error " + std::to_string(::GetLastError()));
    }
};

namespace {

std::wstring folded(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

std::wstring lastPart(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

} // namespace

DiskWatch::DiskWatch(const std::vector<Folder>& folders)
{
    stop_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    for (const Folder& f : folders) {
        auto* w = new Watched;
        watched_.push_back(w);
        w->path = f.path;
        w->subtree = f.subtree;
        // Backup semantics are what lets CreateFileW open a folder, and sharing everything leaves
        // others free to write, rename and delete.
        w->folder = ::CreateFileW(f.path.c_str(), FILE_LIST_DIRECTORY,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        if (w->folder == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot watch a folder: error " + std::to_string(::GetLastError()));
        w->overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        w->ask();
    }
    // Started last, when the first reads are already pending, so changes made once the constructor
    // returns are caught.
    thread_ = std::thread([this] { run(); });
}

DiskWatch::~DiskWatch()
{
    ::SetEvent(stop_);
    // The thread must be gone before the reads are cancelled, or it could issue a new one. The
    // waiting GetOverlappedResult then ensures the system has finished with the buffer before it
    // is deleted.
    thread_.join();
    for (Watched* w : watched_) {
        ::CancelIoEx(w->folder, &w->overlapped);
        DWORD ignored = 0;
        ::GetOverlappedResult(w->folder, &w->overlapped, &ignored, TRUE);
        ::CloseHandle(w->folder);
        ::CloseHandle(w->overlapped.hEvent);
        delete w;
    }
    ::CloseHandle(stop_);
}

void DiskWatch::run()
{
    std::vector<HANDLE> events {stop_};
    for (Watched* w : watched_)
        events.push_back(w->overlapped.hEvent);
    for (;;) {
        const DWORD which = ::WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, INFINITE);
        // A failed wait returns a value above the range and ends the thread too.
        if (which == WAIT_OBJECT_0 || which >= WAIT_OBJECT_0 + events.size())
            return;
        // events[0] is the stop event, so event 2 belongs to watched_[1].
        Watched& w = *watched_[which - WAIT_OBJECT_0 - 1];
        DWORD bytes = 0;
        const bool done = ::GetOverlappedResult(w.folder, &w.overlapped, &bytes, FALSE);
        if (done && bytes == 0) {
            const std::lock_guard lock(mutex_);
            overflowed_ = true; // more changes than the buffer holds: some names went unreported
        }
        if (done && bytes > 0) {
            // Records are chained by byte offsets, with 0 marking the last. They are read out
            // before ask() hands the buffer back to the system.
            for (DWORD at = 0;;) {
                const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(w.buffer + at);
                record(w, *info);
                if (info->NextEntryOffset == 0)
                    break;
                at += info->NextEntryOffset;
            }
        }
        w.ask();
    }
}

void DiskWatch::record(const Watched& folder, const FILE_NOTIFY_INFORMATION& info)
{
    if (info.Action != FILE_ACTION_ADDED && info.Action != FILE_ACTION_RENAMED_NEW_NAME)
        return;
    // FileNameLength counts bytes and the name has no terminator: 10 bytes make 5 characters.
    const std::wstring name(info.FileName, info.FileNameLength / sizeof(wchar_t));
    const std::lock_guard lock(mutex_);
    names_.push_back(folder.path + L'\\' + name);
}

bool DiskWatch::overflowed() const
{
    const std::lock_guard lock(mutex_);
    return overflowed_;
}

std::vector<std::wstring> DiskWatch::seen(const std::wstring& name) const
{
    const std::lock_guard lock(mutex_);
    std::vector<std::wstring> found;
    for (const std::wstring& path : names_)
        if (folded(lastPart(path)) == folded(name))
            found.push_back(path);
    return found;
}

void DiskWatch::forget(const std::wstring& path)
{
    const std::lock_guard lock(mutex_);
    std::erase(names_, path);
}

void DiskWatch::catchUp()
{
    const std::wstring marker = L"disk-watch-marker-" + std::to_wstring(::GetCurrentProcessId()) + L".tmp";
    for (const Watched* w : watched_) {
        const std::wstring path = w->path + L'\\' + marker;
        const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot make a marker: error " + std::to_string(::GetLastError()));
        // Reports for a folder come in order, so once its marker is in names_, earlier changes
        // there are too.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const auto reported = [&] {
            const std::lock_guard lock(mutex_);
            return std::find(names_.begin(), names_.end(), path) != names_.end();
        };
        while (!reported()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::CloseHandle(h);
                throw std::runtime_error("the folder watch reports nothing");
            }
            ::Sleep(5);
        }
        ::CloseHandle(h);
        // Without this, a second catchUp() would find the old marker and return at once.
        forget(path);
    }
}

} // namespace qen::test
