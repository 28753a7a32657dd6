// A small library for the tests of the loader of libraries from memory: it
// counts what it is told (DllMain and a TLS callback of its own), throws and
// catches inside itself, and exports a forwarder (memory_library_fixture.def).
#include <windows.h>

#include <stdexcept>

namespace {

LONG notices[8]; // see fixtureNotices

void count(int which)
{
    ::InterlockedIncrement(&notices[which]);
}

void NTAPI tlsCallback(PVOID, DWORD reason, PVOID)
{
    if (reason == DLL_THREAD_ATTACH)
        count(4);
    if (reason == DLL_THREAD_DETACH)
        count(5);
}

int calls = 0; // an address the relocations must fix in the code that counts it

} // namespace

extern "C" {

__attribute__((used, section(".CRT$XLM"))) PIMAGE_TLS_CALLBACK fixtureTlsCallback = tlsCallback;

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        count(0);
        // A refusal on demand, for the loader's answer to it.
        if (::GetEnvironmentVariableW(L"QEN_FIXTURE_REFUSE", nullptr, 0) > 0)
            return FALSE;
        break;
    case DLL_PROCESS_DETACH:
        // Seen by the test after the library has gone.
        ::SetEnvironmentVariableW(L"QEN_FIXTURE_DETACHED", L"1");
        break;
    case DLL_THREAD_ATTACH: count(2); break;
    case DLL_THREAD_DETACH: count(3); break;
    }
    return TRUE;
}

// 0: process attach; 2, 3: thread attach, detach (DllMain); 4, 5: the same (TLS callback).
__declspec(dllexport) LONG fixtureNotices(int which)
{
    return which >= 0 && which < 8 ? notices[which] : -1;
}

__declspec(dllexport) int fixtureCalls()
{
    return ++calls;
}

// Thrown in one frame, caught two frames up: the system's unwinder walks this library's frames.
__declspec(dllexport) int fixtureThrowAndCatch(int depth);

} // extern "C"

namespace {

[[gnu::noinline]] int dive(int depth)
{
    if (depth <= 0)
        throw std::runtime_error("từ trong thư viện");
    return dive(depth - 1) + 1;
}

} // namespace

int fixtureThrowAndCatch(int depth)
{
    try {
        return dive(depth);
    } catch (const std::runtime_error&) {
        return -depth;
    }
}
