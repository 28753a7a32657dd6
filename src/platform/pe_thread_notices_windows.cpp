#include "platform/pe_thread_notices_windows.h"

namespace qen::platform::pe {

namespace {

// Plain data, zero before any constructor runs and never destroyed: the
// system calls the callback below for threads that end after static
// destructors have run, and for threads that start before they are made.
SRWLOCK lock = SRWLOCK_INIT;
ThreadListener* first = nullptr;

} // namespace

void ThreadNotices::add(ThreadListener& listener)
{
    ::AcquireSRWLockExclusive(&lock);
    listener.previous_ = nullptr;
    listener.next_ = first;
    if (first)
        first->previous_ = &listener;
    first = &listener;
    ::ReleaseSRWLockExclusive(&lock);
}

void ThreadNotices::remove(ThreadListener& listener)
{
    ::AcquireSRWLockExclusive(&lock);
    if (listener.previous_)
        listener.previous_->next_ = listener.next_;
    else if (first == &listener)
        first = listener.next_;
    if (listener.next_)
        listener.next_->previous_ = listener.previous_;
    listener.previous_ = listener.next_ = nullptr;
    ::ReleaseSRWLockExclusive(&lock);
}

void ThreadNotices::pass(DWORD reason)
{
    ::AcquireSRWLockShared(&lock);
    for (ThreadListener* l = first; l; l = l->next_)
        l->threadNotice(reason);
    ::ReleaseSRWLockShared(&lock);
}

} // namespace qen::platform::pe

namespace {

void NTAPI threadNotice(PVOID, DWORD reason, PVOID)
{
    if (reason == DLL_THREAD_ATTACH || reason == DLL_THREAD_DETACH)
        qen::platform::pe::ThreadNotices::pass(reason);
}

} // namespace

// The program's TLS callbacks lie between the C runtime's markers in the
// sections .CRT$XLA and .CRT$XLZ, in the order of their names; this object
// is linked in with the loader, which uses ThreadNotices.
extern "C" {
__attribute__((used, section(".CRT$XLQ"))) PIMAGE_TLS_CALLBACK qenMemoryLibraryThreadNotice = threadNotice;
}
