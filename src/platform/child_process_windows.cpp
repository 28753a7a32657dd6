/*
 * Runs a child in a job object, over two anonymous pipes served by a reader, a writer and a
 * watcher thread. The owner's calls leave the pipes to these threads: send adds to `pending`,
 * receive takes from `received`, both under the child's mutex. The reader and the watcher record
 * what happened, release that mutex and then count an event, which wakes waitForChildren. No code
 * here holds gMutex and a child's mutex together, so the two need no order. The functions from
 * takeParentChannels on are the child's side and use no threads.
 */
#include "platform/child_process.h"

#include "platform/system_error_text.h"
#include "platform/wide_text.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>
#include <algorithm>

#include <fcntl.h>
#include <io.h>

namespace qen::platform {

namespace {

// Anonymous pipes have no waiting without blocking here: each child's
// channels and its end are watched by threads of its own, which wake every
// waitForChildren through this one signal.
std::mutex gMutex;
std::condition_variable gWake;
// Guarded by gMutex. A waiter notes it before looking at the children, so an event that comes
// between the look and the wait shows as a changed number.
std::uint64_t gEvents = 0;

void wakeWaiters()
{
    {
        // Counting under the lock keeps the event from slipping in between a waiter's test and its
        // sleep. Callers record their change first, or the woken owner would find nothing.
        const std::lock_guard lock(gMutex);
        ++gEvents;
    }
    gWake.notify_all();
}

// Lends the handle; the UniqueHandle still owns it.
HANDLE raw(const UniqueHandle& h)
{
    return reinterpret_cast<HANDLE>(h.get());
}

UniqueHandle owned(HANDLE h)
{
    // Some calls report failure with INVALID_HANDLE_VALUE, which must not be closed as if it were
    // a handle.
    return UniqueHandle(h == INVALID_HANDLE_VALUE ? UniqueHandle::kNone : reinterpret_cast<UniqueHandle::Native>(h));
}

// The job object that ends the child with us: when the last handle to it
// closes (ours, at our end whatever it is), the system kills what is in it.
UniqueHandle jobThatKillsOnClose()
{
    UniqueHandle job = owned(::CreateJobObjectW(nullptr, nullptr));
    if (!job.valid())
        return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    // A job without the limit would not end the child, so it is dropped and the caller's one test
    // of validity covers both failures.
    if (!::SetInformationJobObject(raw(job), JobObjectExtendedLimitInformation, &limits, sizeof limits))
        job.reset();
    return job;
}

// A pipe whose child's end alone is inheritable.
std::error_code pipeFor(UniqueHandle& parentEnd, UniqueHandle& childEnd, bool childReads)
{
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    // Without security attributes neither end is inheritable; the child's end alone is marked
    // below.
    if (!::CreatePipe(&read, &write, nullptr, 0))
        return lastSystemError();
    UniqueHandle r = owned(read);
    UniqueHandle w = owned(write);
    childEnd = childReads ? std::move(r) : std::move(w);
    parentEnd = childReads ? std::move(w) : std::move(r);
    if (!::SetHandleInformation(raw(childEnd), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
        return lastSystemError();
    return {};
}

// The command line of a program run without arguments.
std::wstring commandLine(const std::wstring& program)
{
    // The quotes keep a path with spaces in one piece as the program's first argument.
    return L"\"" + program + L"\"";
}

} // namespace

// The threads hold a plain pointer to this, so it must outlive them: the destructor of
// ChildProcess joins them before it goes.
struct ChildProcess::State {
    UniqueHandle process;
    UniqueHandle job;
    UniqueHandle input;
    UniqueHandle output;
    std::thread reader;
    std::thread writer;
    std::thread watcher;

    std::mutex mutex; // what follows, between the threads and the owner
    std::condition_variable toWrite;
    // Accepted by send and not yet picked up by the writer. It has no limit on its size.
    std::deque<char> pending;
    // No more will be added; the writer still sends what is pending before it closes the pipe.
    bool inputClosed = false;
    bool inputFailed = false;
    std::deque<char> received;
    bool outputEnded = false;
    bool outputEndTaken = false; // the owner has been told
    bool processEnded = false;
    // Set by kill alone, while the child runs. The exit code cannot tell: a child may itself exit
    // with the 1 that TerminateProcess is given.
    bool killed = false;
    bool reaped = false;
    // Kept from the first successful ended, so that later calls can answer after the handles are
    // closed.
    ChildExit exit;

    void read()
    {
        char buffer[4096];
        for (;;) {
            DWORD n = 0;
            // Blocks without the lock, so the owner can take earlier bytes meanwhile.
            const bool ok = ::ReadFile(raw(output), buffer, sizeof buffer, &n, nullptr);
            {
                const std::lock_guard lock(mutex);
                if (ok && n > 0)
                    received.insert(received.end(), buffer, buffer + n);
                else if (!ok || n == 0)
                    outputEnded = true;
            }
            wakeWaiters();
            // Once the last write end is closed and the pipe is empty, ReadFile fails; that is the
            // usual way out.
            if (!ok)
                return;
        }
    }

    void write()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            toWrite.wait(lock, [this] { return !pending.empty() || inputClosed; });
            // Nothing pending after the wait means the input was closed and all of it has been
            // written.
            if (pending.empty())
                break;
            // The bytes are moved out and the lock released because WriteFile blocks while the
            // pipe is full, and send must not block with it.
            const std::string piece(pending.begin(), pending.end());
            pending.clear();
            lock.unlock();
            DWORD n = 0;
            bool ok = true;
            for (std::size_t at = 0; ok && at < piece.size(); at += n)
                ok = ::WriteFile(raw(input), piece.data() + at, static_cast<DWORD>(piece.size() - at), &n, nullptr);
            lock.lock();
            if (!ok) {
                inputFailed = true;
                // Also drops what send added during the failed write; from now on send reports a
                // broken pipe.
                pending.clear();
                break;
            }
        }
        // The child sees its input end.
        input.reset();
    }

    void watch()
    {
        ::WaitForSingleObject(raw(process), INFINITE);
        {
            const std::lock_guard lock(mutex);
            // Separate from outputEnded: the process can be over while its last output still waits
            // in the pipe or in `received`, so an owner should go on receiving until told of the
            // end.
            processEnded = true;
        }
        wakeWaiters();
    }

    void join()
    {
        for (std::thread* t : {&reader, &writer, &watcher})
            if (t->joinable())
                t->join();
    }
};

ChildProcess::ChildProcess() : s_(std::make_unique<State>()) {}

ChildProcess::~ChildProcess()
{
    // The order matters. Ending the child releases a writer stuck on a full pipe, and closeInput
    // wakes an idle one; a join before these could wait forever.
    if (s_->process.valid())
        ::TerminateProcess(raw(s_->process), 1);
    closeInput();
    s_->join();
}

std::error_code ChildProcess::start(const std::string& program)
{
    UniqueHandle input, childInput, output, childOutput;
    if (const std::error_code e = pipeFor(input, childInput, true))
        return e;
    if (const std::error_code e = pipeFor(output, childOutput, false))
        return e;
    // Standard error shared, when there is one, as a copy the child may inherit.
    UniqueHandle childError;
    HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    HANDLE copy = nullptr;
    if (error && error != INVALID_HANDLE_VALUE
        && ::DuplicateHandle(::GetCurrentProcess(), error, ::GetCurrentProcess(), &copy, 0, TRUE,
                             DUPLICATE_SAME_ACCESS))
        childError = owned(copy);

    // Only these three are inherited, whatever else of ours is inheritable.
    HANDLE inherited[3] = {raw(childInput), raw(childOutput), raw(childError)};
    // Without a standard error the empty third slot stays out of the list.
    const DWORD count = childError.valid() ? 3 : 2;
    // The first call only asks for the size and is expected to fail, so its result is not looked
    // at.
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> attributeMemory(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeMemory.data());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size))
        return lastSystemError();
    // Frees the list on each return below. Declared after attributeMemory, it is destroyed before
    // the memory the list lives in.
    struct Attributes {
        LPPROC_THREAD_ATTRIBUTE_LIST list;
        ~Attributes() { ::DeleteProcThreadAttributeList(list); }
    } freed{attributes};
    // The list keeps a pointer to `inherited` and does not copy it, so the array must live until
    // the process is created.
    if (!::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                     count * sizeof(HANDLE), nullptr, nullptr))
        return lastSystemError();

    STARTUPINFOEXW startup{};
    // The size of the extended structure, which goes with EXTENDED_STARTUPINFO_PRESENT below.
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = raw(childInput);
    startup.StartupInfo.hStdOutput = raw(childOutput);
    startup.StartupInfo.hStdError = childError.valid() ? raw(childError) : nullptr;
    startup.lpAttributeList = attributes;

    // Made before the process, so that a failure here leaves no child to clean up.
    UniqueHandle job = jobThatKillsOnClose();
    if (!job.valid())
        return lastSystemError();
    const std::wstring wide = wideText(program);
    // CreateProcessW may write into its command line, so it gets a buffer of its own.
    std::wstring line = commandLine(wide);
    PROCESS_INFORMATION info{};
    // Suspended until it is in the job, so that nothing it starts escapes it.
    if (!::CreateProcessW(wide.c_str(), line.data(), nullptr, nullptr, TRUE,
                          CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW, nullptr, nullptr,
                          &startup.StartupInfo, &info))
        return lastSystemError();
    UniqueHandle process = owned(info.hProcess);
    UniqueHandle thread = owned(info.hThread);
    if (!::AssignProcessToJobObject(raw(job), raw(process))) {
        // Saved before the calls below can change it. The child is not in the job, so closing the
        // job would not end it.
        const std::error_code e = lastSystemError();
        ::TerminateProcess(raw(process), 1);
        ::WaitForSingleObject(raw(process), INFINITE);
        return e;
    }
    ::ResumeThread(raw(thread));

    s_->process = std::move(process);
    s_->job = std::move(job);
    s_->input = std::move(input);
    s_->output = std::move(output);
    // The child's ends go with this scope: its output ends when it does.
    State* s = s_.get();
    // The handles must be in State before this: the threads use them without the lock.
    s->reader = std::thread([s] { s->read(); });
    s->writer = std::thread([s] { s->write(); });
    s->watcher = std::thread([s] { s->watch(); });
    return {};
}

std::error_code ChildProcess::send(const char* data, std::size_t size, std::size_t& sent)
{
    sent = 0;
    {
        const std::lock_guard lock(s_->mutex);
        // A writer that is not joinable means the child was not started.
        if (s_->inputFailed || s_->inputClosed || !s_->writer.joinable())
            return std::make_error_code(std::errc::broken_pipe);
        s_->pending.insert(s_->pending.end(), data, data + size);
    }
    s_->toWrite.notify_one();
    // All or nothing: the bytes are queued, not yet written. If writing them fails later, only a
    // following send tells.
    sent = size;
    return {};
}

std::error_code ChildProcess::receive(char* buffer, std::size_t capacity, std::size_t& got, bool& ended)
{
    const std::lock_guard lock(s_->mutex);
    // With a capacity of 4096 and 5000 bytes waiting, this call gives 4096 and the next 904. The
    // end is reported only with the call that empties the queue.
    got = std::min(capacity, s_->received.size());
    std::copy_n(s_->received.begin(), got, buffer);
    s_->received.erase(s_->received.begin(), s_->received.begin() + static_cast<std::ptrdiff_t>(got));
    ended = s_->received.empty() && (s_->outputEnded || !s_->reader.joinable());
    s_->outputEndTaken = s_->outputEndTaken || ended;
    return {};
}

void ChildProcess::closeInput()
{
    {
        const std::lock_guard lock(s_->mutex);
        // The writer closes the pipe itself, after the pending bytes; closing it here could take
        // the handle away during its WriteFile.
        s_->inputClosed = true;
    }
    s_->toWrite.notify_one();
}

void ChildProcess::kill()
{
    bool running = false;
    {
        const std::lock_guard lock(s_->mutex);
        // A child that has already ended by itself must not be reported as killed.
        running = s_->process.valid() && !s_->processEnded;
        s_->killed = s_->killed || running;
    }
    if (running)
        ::TerminateProcess(raw(s_->process), 1);
}

bool ChildProcess::ended(ChildExit& how)
{
    {
        const std::lock_guard lock(s_->mutex);
        if (!s_->processEnded)
            return false;
    }
    if (!s_->reaped) {
        DWORD code = 0;
        ::GetExitCodeProcess(raw(s_->process), &code);
        // The watcher's wait uses the process handle, so it has to finish before the handle is
        // closed. It has only its wake-up left to do, so this is short.
        if (s_->watcher.joinable())
            s_->watcher.join();
        s_->reaped = true;
        s_->process.reset();
        // Closing the last handle to the job also ends whatever the child started and left running
        // in it.
        s_->job.reset();
        // An exit with 3 gives {false, 3, ""}; after kill the code is 1 and killed is true.
        s_->exit = {s_->killed, static_cast<int>(code), s_->killed ? "TerminateProcess" : ""};
    }
    how = s_->exit;
    return true;
}

std::error_code waitForChildren(const std::vector<ChildProcess*>& children, int timeoutMs)
{
    std::unique_lock lock(gMutex);
    const std::uint64_t seen = gEvents;
    // There is no test for room in the input: send queues everything here and does not refuse for
    // lack of space.
    const auto somethingThere = [&] {
        for (ChildProcess* c : children) {
            const std::lock_guard childLock(c->s_->mutex);
            // Only what the owner has not taken yet: an end once told wakes no one.
            const ChildProcess::State& s = *c->s_;
            if (!s.received.empty() || (s.outputEnded && !s.outputEndTaken) || (s.processEnded && !s.reaped))
                return true;
        }
        return false;
    };
    lock.unlock();
    if (somethingThere())
        return {};
    lock.lock();
    // If `seen` is 7 and a reader makes it 8 before this line, the wait returns at once. An event
    // of a child outside the list ends it too, so the caller must look for itself and may have to
    // wait again.
    gWake.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return gEvents != seen; });
    return {};
}

ParentChannels takeParentChannels()
{
    // The parent's job object ends us with it; nothing to ask for here.
    HANDLE self = ::GetCurrentProcess();
    // The duplicates are not inheritable, so programs the child starts do not get them. Standard
    // output is then redirected twice, since Win32 and the C runtime each keep their own.
    HANDLE job = nullptr;
    HANDLE answer = nullptr;
    ::DuplicateHandle(self, ::GetStdHandle(STD_INPUT_HANDLE), self, &job, 0, FALSE, DUPLICATE_SAME_ACCESS);
    ::DuplicateHandle(self, ::GetStdHandle(STD_OUTPUT_HANDLE), self, &answer, 0, FALSE, DUPLICATE_SAME_ACCESS);
    ::SetStdHandle(STD_OUTPUT_HANDLE, ::GetStdHandle(STD_ERROR_HANDLE));
    ::_dup2(2, 1);
    return {owned(job), owned(answer)};
}

std::error_code readFromParent(const UniqueHandle& job, char* buffer, std::size_t capacity, std::size_t& got,
                               int timeoutMs)
{
    got = 0;
    // An anonymous pipe cannot be waited on with a limit: look until it has something.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // With -1 the loop is skipped and ReadFile below does the waiting.
    while (timeoutMs >= 0) {
        DWORD available = 0;
        if (!::PeekNamedPipe(raw(job), nullptr, 0, nullptr, &available, nullptr)) {
            const DWORD code = ::GetLastError();
            // The parent closed its end and nothing is left to read: success with `got` 0.
            if (code == ERROR_BROKEN_PIPE)
                return {};
            return {static_cast<int>(code), std::system_category()};
        }
        if (available > 0)
            break;
        // Tested after the look, so a limit of 0 still finds bytes that are already there.
        if (std::chrono::steady_clock::now() >= until)
            return std::make_error_code(std::errc::timed_out);
        ::Sleep(5);
    }
    DWORD n = 0;
    // After a successful look this returns at once with what is there, up to the capacity.
    if (!::ReadFile(raw(job), buffer, static_cast<DWORD>(capacity), &n, nullptr)) {
        const DWORD code = ::GetLastError();
        return code == ERROR_BROKEN_PIPE ? std::error_code() : std::error_code(static_cast<int>(code), std::system_category());
    }
    got = n;
    return {};
}

std::error_code writeToParent(const UniqueHandle& answer, const char* data, std::size_t size)
{
    for (std::size_t at = 0; at < size;) {
        DWORD n = 0;
        if (!::WriteFile(raw(answer), data + at, static_cast<DWORD>(size - at), &n, nullptr))
            return lastSystemError();
        // Moves on by what was written, so a partial write is followed by one for the rest.
        at += n;
    }
    return {};
}

} // namespace qen::platform
