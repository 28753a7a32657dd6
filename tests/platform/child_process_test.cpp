// A child process with pipes, here and under Wine: the job in, the answer
// out, its end seen, and no child outliving a parent killed.
#include "platform/child_process.h"
#include "process_probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#ifndef CHILD_HELPER
#error "CHILD_HELPER names the helper program"
#endif

namespace {

using namespace qen::platform;
using Clock = std::chrono::steady_clock;

// Sends `job` as the child takes it and gathers its answer until it ends.
struct ChildRun {
    std::string answer;
    ChildExit exit;
    bool over = false;
};

ChildRun runChild(ChildProcess& child, const std::string& job, bool closeInput, int seconds = 30)
{
    ChildRun run;
    std::size_t at = 0;
    bool outputEnded = false;
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
        if (at < job.size()) {
            std::size_t sent = 0;
            if (child.send(job.data() + at, job.size() - at, sent))
                at = job.size();
            at += sent;
            if (at >= job.size() && closeInput)
                child.closeInput();
        }
        char buffer[65536];
        std::size_t got = 0;
        do {
            child.receive(buffer, sizeof buffer, got, outputEnded);
            run.answer.append(buffer, got);
        } while (got > 0);
        if (outputEnded && child.ended(run.exit)) {
            run.over = true;
            return run;
        }
        waitForChildren({&child}, 100);
    }
    return run;
}

TEST(ChildProcess, TheJobGoesInAndTheAnswerComesBack)
{
    ChildProcess child;
    ASSERT_FALSE(child.start(CHILD_HELPER));
    // More than any pipe holds, so that both sides wait on each other.
    std::string data;
    for (int i = 0; data.size() < (3u << 20); ++i)
        data += std::to_string(i) + ' ';
    const ChildRun run = runChild(child, "echo\n" + data, true);
    ASSERT_TRUE(run.over);
    EXPECT_EQ(run.answer.size(), data.size());
    EXPECT_TRUE(run.answer == data);
    EXPECT_FALSE(run.exit.killed);
    EXPECT_EQ(run.exit.code, 0);
}

TEST(ChildProcess, ItsEndIsSeen)
{
    {
        ChildProcess child;
        ASSERT_FALSE(child.start(CHILD_HELPER));
        const ChildRun run = runChild(child, "exit 7\n", false);
        ASSERT_TRUE(run.over);
        EXPECT_FALSE(run.exit.killed);
        EXPECT_EQ(run.exit.code, 7);
    }
    {
        // Input closed: a waiting child ends by itself.
        ChildProcess child;
        ASSERT_FALSE(child.start(CHILD_HELPER));
        const ChildRun run = runChild(child, "wait\n", true);
        ASSERT_TRUE(run.over);
        EXPECT_EQ(run.exit.code, 3);
        EXPECT_EQ(run.answer.rfind("pid ", 0), 0u) << run.answer;
    }
    {
        ChildProcess child;
        ASSERT_FALSE(child.start(CHILD_HELPER));
        std::size_t sent = 0;
        ASSERT_FALSE(child.send("wait\n", 5, sent));
        child.kill();
        const ChildRun run = runChild(child, "", false);
        ASSERT_TRUE(run.over);
        EXPECT_TRUE(run.exit.killed);
    }
    {
        ChildProcess child;
        EXPECT_TRUE(child.start(std::string(CHILD_HELPER) + "-not-there"));
    }
}

TEST(ChildProcess, TheChildWaitsForItsJobWithALimit)
{
    ChildProcess child;
    ASSERT_FALSE(child.start(CHILD_HELPER));
    const ChildRun run = runChild(child, "deadline\n", false, 2);
    // Still waiting for its input to end: the answer is what counts.
    EXPECT_NE(run.answer.find("timed out"), std::string::npos) << run.answer;
}

// A parent killed takes its child with it, one that does not care for its
// input too: no worker outlives the program, however it ends.
TEST(ChildProcess, KillingTheParentKillsTheChild)
{
    ChildProcess parent;
    ASSERT_FALSE(parent.start(CHILD_HELPER));
    const std::string job = std::string("parent ") + CHILD_HELPER + "\n";
    std::size_t sent = 0;
    ASSERT_FALSE(parent.send(job.data(), job.size(), sent));
    std::string line;
    bool ended = false;
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos && !ended && Clock::now() < until) {
        waitForChildren({&parent}, 100);
        char buffer[64];
        std::size_t got = 0;
        parent.receive(buffer, sizeof buffer, got, ended);
        line.append(buffer, got);
    }
    ASSERT_EQ(line.rfind("pid ", 0), 0u) << line;
    const int grandchild = std::stoi(line.substr(4));
    ASSERT_TRUE(processRunning(grandchild));

    parent.kill();
    ChildExit how;
    while (!parent.ended(how))
        waitForChildren({&parent}, 100);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (processRunning(grandchild) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(processRunning(grandchild)) << "the child outlived its killed parent";
}

} // namespace
