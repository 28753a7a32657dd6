// The Windows side of platform::TerminationRequests: the session's end as the
// system announces it to every top-level window, and a console's Ctrl+C.
#include "platform/termination_requests.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <windows.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

HWND listenerWindow()
{
    return ::FindWindowW(L"qen10lic-termination-requests", nullptr);
}

bool waitFor(const std::atomic<int>& count, int atLeast)
{
    for (int i = 0; i < 500 && count < atLeast; ++i)
        std::this_thread::sleep_for(10ms);
    return count >= atLeast;
}

TEST(TerminationRequests, TheSessionsEndIsARequestAndHoldsTheProcessUntilTheListenerGoes)
{
    std::atomic<int> requests = 0;
    auto listener = std::make_unique<qen::platform::TerminationRequests>([&] { ++requests; });
    const HWND window = listenerWindow();
    ASSERT_NE(window, nullptr) << "no hidden top-level window hears the session";

    // Asked first: the program agrees and does nothing yet, since another
    // program may still cancel the end.
    EXPECT_EQ(::SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    // Cancelled by another program: nothing either.
    ::SendMessageW(window, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(requests, 0);

    // The end itself: a request, and no answer while the program winds down,
    // since the system may end the process as soon as every window has answered.
    auto answered = std::async(std::launch::async, [window] {
        ::SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    });
    ASSERT_TRUE(waitFor(requests, 1));
    EXPECT_EQ(answered.wait_for(500ms), std::future_status::timeout) << "answered before the program ended";
    listener.reset();
    EXPECT_EQ(answered.wait_for(5s), std::future_status::ready) << "still held after the listener went";
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(listenerWindow(), nullptr);
}

// A console of the test's own, in which Ctrl+C can be pressed: the one Wine
// gives a program started from a pipe takes no console events.
bool ownConsole()
{
    if (::GetConsoleWindow())
        return true;
    ::FreeConsole();
    return ::AllocConsole();
}

TEST(TerminationRequests, ConsoleCtrlCIsARequestAndTheProcessLivesOn)
{
    ASSERT_TRUE(ownConsole());
    std::atomic<int> requests = 0;
    qen::platform::TerminationRequests listener([&] { ++requests; });
    ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    EXPECT_TRUE(waitFor(requests, 1));
    // A second press is one more request (the shell keeps to the first), and
    // the process is still here to count it.
    ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    EXPECT_TRUE(waitFor(requests, 2));
}

TEST(TerminationRequests, ARequestBeforeAnyListenerWaitsForTheFirst)
{
    ASSERT_TRUE(ownConsole());
    qen::platform::TerminationRequests::hold();
    ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    std::this_thread::sleep_for(300ms); // the system's handler thread has run by now
    std::atomic<int> requests = 0;
    qen::platform::TerminationRequests listener([&] { ++requests; });
    EXPECT_TRUE(waitFor(requests, 1)) << "the held Ctrl+C was lost";
}

} // namespace
