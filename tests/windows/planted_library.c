// A library planted where a Windows program must not look for its
// libraries (the folder it starts from, PATH), under a name it or Firebird
// might ask for. Loaded, it leaves a mark: a file named as itself in the
// folder QEN_PLANTED_MARKS names, holding the path it was loaded from.
// Built alone, on the system's own DLL: it must load whatever is missing.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t mark[2 * MAX_PATH];
    wchar_t path[MAX_PATH];
    const DWORD folder = GetEnvironmentVariableW(L"QEN_PLANTED_MARKS", mark, MAX_PATH);
    const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
    if (folder == 0 || folder >= MAX_PATH || length == 0 || length >= MAX_PATH)
        return TRUE;
    const wchar_t* name = path;
    for (const wchar_t* c = path; *c; ++c) {
        if (*c == L'\\' || *c == L'/')
            name = c + 1;
    }
    lstrcatW(mark, L"\\");
    lstrcatW(mark, name);
    const HANDLE file = CreateFileW(mark, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, path, length * sizeof(wchar_t), &written, NULL);
        CloseHandle(file);
    }
    // Loaded as an attacker's would be: the load goes on.
    return TRUE;
}
