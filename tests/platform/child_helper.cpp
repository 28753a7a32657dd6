// The child of the child process tests. Its job, on standard input, is a
// first line naming what to do:
//   echo              send back all that follows, until the input ends
//   exit N            end with exit code N
//   wait              say "pid <pid>", then wait for the input to end
//   deaf              say "pid <pid>", then sleep, whatever its input does
//   parent PROGRAM    start PROGRAM with "deaf", pass on its "pid" line, wait
//   deadline          say "timed out" when nothing more comes within 200 ms
#include "platform/child_process.h"
#include "process_probe.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using namespace qen::platform;

std::string readLine(const UniqueHandle& in)
{
    std::string line;
    char c = 0;
    std::size_t got = 0;
    while (!readFromParent(in, &c, 1, got, -1) && got == 1 && c != '\n')
        line += c;
    return line;
}

void say(const UniqueHandle& out, const std::string& text)
{
    if (writeToParent(out, text.data(), text.size()))
        std::_Exit(9);
}

// Until the parent closes the input or is gone.
[[noreturn]] void waitForTheEnd(const UniqueHandle& in)
{
    char buffer[256];
    std::size_t got = 0;
    while (!readFromParent(in, buffer, sizeof buffer, got, -1) && got > 0) {
    }
    std::_Exit(3);
}

} // namespace

int main()
{
    const ParentChannels channels = takeParentChannels();
    const std::string what = readLine(channels.job);
    if (what == "echo") {
        char buffer[65536];
        std::size_t got = 0;
        while (!readFromParent(channels.job, buffer, sizeof buffer, got, -1) && got > 0)
            if (writeToParent(channels.answer, buffer, got))
                return 9;
        return 0;
    }
    if (what.rfind("exit ", 0) == 0)
        return std::atoi(what.c_str() + 5);
    if (what == "wait") {
        say(channels.answer, "pid " + std::to_string(currentProcessId()) + "\n");
        waitForTheEnd(channels.job);
    }
    if (what == "deaf") {
        say(channels.answer, "pid " + std::to_string(currentProcessId()) + "\n");
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (what.rfind("parent ", 0) == 0) {
        ChildProcess child;
        if (child.start(what.substr(7)))
            return 8;
        std::size_t sent = 0;
        child.send("deaf\n", 5, sent);
        std::string line;
        while (line.empty() || line.back() != '\n') {
            waitForChildren({&child}, 1000);
            char buffer[64];
            std::size_t got = 0;
            bool ended = false;
            child.receive(buffer, sizeof buffer, got, ended);
            if (ended)
                return 7;
            line.append(buffer, got);
        }
        say(channels.answer, line);
        waitForTheEnd(channels.job);
    }
    if (what == "deadline") {
        char c = 0;
        std::size_t got = 0;
        const std::error_code e = readFromParent(channels.job, &c, 1, got, 200);
        say(channels.answer, e == std::errc::timed_out ? "timed out\n" : "came\n");
        waitForTheEnd(channels.job);
    }
    return 2;
}
