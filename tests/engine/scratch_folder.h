#pragma once

// A new folder beside the test program (the build made that folder and can
// write to it), removed with the files in it afterwards. Wine gives programs
// the same process ids run after run, so the name takes a number that is free.

#include <windows.h>

#include <string>

namespace qen::test {

class ScratchFolder {
public:
    explicit ScratchFolder(const std::wstring& name)
    {
        wchar_t self[MAX_PATH];
        const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        const std::wstring program(self, n);
        const std::wstring base = program.substr(0, program.find_last_of(L"\\/") + 1) + name + L" ";
        for (int i = 1; i < 1000 && path_.empty(); ++i) {
            const std::wstring candidate = base + std::to_wstring(i);
            if (::CreateDirectoryW(candidate.c_str(), nullptr))
                path_ = candidate;
            else if (::GetLastError() != ERROR_ALREADY_EXISTS)
                break;
        }
    }

    ~ScratchFolder()
    {
        if (path_.empty())
            return;
        WIN32_FIND_DATAW entry;
        HANDLE find = ::FindFirstFileW((path_ + L"\\*").c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    ::DeleteFileW((path_ + L"\\" + entry.cFileName).c_str());
            } while (::FindNextFileW(find, &entry));
            ::FindClose(find);
        }
        ::RemoveDirectoryW(path_.c_str());
    }

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empty when no folder could be made.
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
};

} // namespace qen::test
