#pragma once

#include "platform/unique_handle.h"

#include <cstddef>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace qen::platform {

// How a child ended.
struct ChildExit {
    bool killed = false; // by a signal (POSIX) or terminated (Windows)
    int code = 0;        // its exit code, or the signal's number
    std::string how;     // the signal's name when killed
};

// A program of ours run as a child process, one unit of failure: its job
// goes in on its standard input, its answer comes back on its standard
// output, its standard error is the parent's, and no other handle of the
// parent is inherited (the open working copy among them). Nothing is on its
// command line. It ends with the parent: POSIX, the child asks for that
// (takeParentChannels) and sees its input end; Windows, a job object that
// kills it once the parent's handle to the job closes, however the parent ends.
//
// None of the calls blocks; waitForChildren waits. Use on one thread.
class ChildProcess {
public:
    ChildProcess();
    // Kills a child still running and reaps it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    std::error_code start(const std::string& program);

    // Sends what the child's input takes now; `sent` says how much. An error:
    // the child reads no more.
    std::error_code send(const char* data, std::size_t size, std::size_t& sent);
    // Takes what has come, `got` bytes; `ended` once the output is over and
    // all of it taken.
    std::error_code receive(char* buffer, std::size_t capacity, std::size_t& got, bool& ended);
    // No more input: the child sees its standard input end.
    void closeInput();
    void kill();
    // True once the child has ended and been reaped, and then how.
    bool ended(ChildExit& how);

    struct State;

private:
    friend std::error_code waitForChildren(const std::vector<ChildProcess*>&, int);
    std::unique_ptr<State> s_;
};

// Until one of `children` has output to take, takes more input it was
// refused, or has ended, or `timeoutMs` has passed.
std::error_code waitForChildren(const std::vector<ChildProcess*>& children, int timeoutMs);

// The child's side. Its job's and its answer's channels, taken from standard
// input and output; standard output then goes to standard error, so that
// nothing a library prints can pass for a line of the answer. POSIX: the
// child also asks to be killed with the thread that started it.
struct ParentChannels {
    UniqueHandle job;
    UniqueHandle answer;
};
ParentChannels takeParentChannels();

// Reads what has come from the parent, waiting at most `timeoutMs` (-1: no
// limit): `got` 0 is the end; errc::timed_out when nothing came in time.
std::error_code readFromParent(const UniqueHandle& job, char* buffer, std::size_t capacity, std::size_t& got,
                               int timeoutMs);
// All of it, or the parent reads no more.
std::error_code writeToParent(const UniqueHandle& answer, const char* data, std::size_t size);

} // namespace qen::platform
