#include "process_probe.h"

#include <windows.h>

int currentProcessId()
{
    return static_cast<int>(::GetCurrentProcessId());
}

bool processRunning(int pid)
{
    HANDLE h = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (h == nullptr)
        return false;
    const bool running = ::WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    ::CloseHandle(h);
    return running;
}
