#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qen::test {

// Every name made or renamed into a set of folders (and the folders below
// them, where asked) while the object lives, as the system reports it
// (ReadDirectoryChangesW): a file that appears for a moment is seen too.
class DiskWatch {
public:
    struct Folder {
        std::wstring path;
        bool subtree;
    };
    explicit DiskWatch(const std::vector<Folder>& folders);
    ~DiskWatch();
    DiskWatch(const DiskWatch&) = delete;
    DiskWatch& operator=(const DiskWatch&) = delete;

    // The full paths seen so far whose last part is name (case ignored).
    std::vector<std::wstring> seen(const std::wstring& name) const;
    void forget(const std::wstring& path);
    // Whether the system dropped reports (more changes at once than it keeps).
    bool overflowed() const;
    // Returns once every change made before the call has been reported: a
    // marker file is made in each folder and waited for.
    void catchUp();

private:
    struct Watched;
    void run();
    void record(const Watched& folder, const FILE_NOTIFY_INFORMATION& info);

    std::vector<Watched*> watched_;
    HANDLE stop_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<std::wstring> names_;
    bool overflowed_ = false;
    std::thread thread_;
};

} // namespace qen::test
