#pragma once

#include <windows.h>

namespace qen::platform::pe {

// What a loaded image is told of each thread that starts or ends while it is
// loaded (DLL_THREAD_ATTACH, DLL_THREAD_DETACH), as the system's loader tells
// the images it knows: its C runtime frees a thread's data on the detach.
// The system tells our program through a TLS callback of its own, which
// passes it on to every listener.
class ThreadListener {
public:
    virtual void threadNotice(DWORD reason) = 0;
    virtual ~ThreadListener() = default;

protected:
    ThreadListener() = default;

private:
    friend class ThreadNotices;
    ThreadListener* previous_ = nullptr;
    ThreadListener* next_ = nullptr;
};

class ThreadNotices {
public:
    // From the listener's start to its removal; a notice under way ends first.
    static void add(ThreadListener& listener);
    static void remove(ThreadListener& listener);
    // What the program's TLS callback hands on.
    static void pass(DWORD reason);
};

} // namespace qen::platform::pe
