#include "platform/termination_requests.h"

#include <future>
#include <mutex>
#include <thread>

#include <windows.h>

namespace qen::platform {

namespace {

// The class of the hidden window that hears the session end: hidden top-level
// windows get WM_QUERYENDSESSION and WM_ENDSESSION, message-only ones do not.
constexpr wchar_t kWindowClass[] = L"qen10lic-termination-requests";

// Who hears a console's events now; a request with nobody listening waits.
struct Listeners {
    std::mutex mutex;
    TerminationRequests* current = nullptr;
    std::function<void()> onRequest;
    HANDLE released = nullptr; // set once the listener stops
    bool waiting = false;
};

Listeners& listeners()
{
    static Listeners* instance = new Listeners; // the console's handler may run while the process ends
    return *instance;
}

// Returns the event a caller that must hold the process may wait on, or null.
// The listener's function runs under the lock, so that it cannot go meanwhile.
HANDLE request()
{
    Listeners& l = listeners();
    const std::lock_guard lock(l.mutex);
    if (!l.current) {
        l.waiting = true;
        return nullptr;
    }
    l.onRequest();
    return l.released;
}

BOOL WINAPI onConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        request();
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The process ends when this returns (or the system's time is up):
        // hold it until the program has closed as it would by its button.
        if (HANDLE released = request())
            ::WaitForSingleObject(released, INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT CALLBACK onWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_QUERYENDSESSION:
        return TRUE; // the program ends as asked, only once the session really ends
    case WM_ENDSESSION:
        // Once every window has returned from here, the system may end the
        // process at any time: this one returns when the program is done.
        if (wParam)
            if (HANDLE released = request())
                ::WaitForSingleObject(released, INFINITE);
        return 0;
    case WM_CLOSE:
        ::DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

struct TerminationRequests::Listener {
    HANDLE released = nullptr;
    HWND window = nullptr;
    std::thread thread;

    ~Listener()
    {
        if (released)
            ::SetEvent(released); // lets a held session end or console close go on
        if (thread.joinable()) {
            ::PostMessageW(window, WM_CLOSE, 0, 0);
            thread.join();
        }
        // The event stays open: a console's handler may be about to wait on it.
    }

    // The window lives on this thread, which runs its messages.
    void run(std::promise<HWND>& made)
    {
        const HINSTANCE module = ::GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = onWindowMessage;
        windowClass.hInstance = module;
        windowClass.lpszClassName = kWindowClass;
        ::RegisterClassExW(&windowClass); // fails harmlessly when a listener before registered it
        const HWND w = ::CreateWindowExW(0, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, module, nullptr);
        made.set_value(w);
        if (!w)
            return;
        MSG message;
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
};

void TerminationRequests::hold()
{
    static std::once_flag installed;
    std::call_once(installed, [] { ::SetConsoleCtrlHandler(onConsoleEvent, TRUE); });
}

TerminationRequests::TerminationRequests(std::function<void()> onRequest) : listener_(std::make_unique<Listener>())
{
    hold();
    listener_->released = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!listener_->released)
        return;
    {
        Listeners& l = listeners();
        const std::lock_guard lock(l.mutex);
        l.current = this;
        l.onRequest = std::move(onRequest);
        l.released = listener_->released;
        if (l.waiting)
            l.onRequest();
        l.waiting = false;
    }
    try {
        std::promise<HWND> made;
        std::future<HWND> window = made.get_future();
        listener_->thread = std::thread([listener = listener_.get(), &made] { listener->run(made); });
        listener_->window = window.get();
    } catch (const std::system_error&) {
        // no thread: the session's end is not heard, a console's Ctrl+C still is
    }
}

TerminationRequests::~TerminationRequests()
{
    Listeners& l = listeners();
    {
        const std::lock_guard lock(l.mutex);
        if (l.current == this) {
            l.current = nullptr;
            l.onRequest = nullptr;
            l.released = nullptr;
        }
    }
    listener_.reset();
}

} // namespace qen::platform
