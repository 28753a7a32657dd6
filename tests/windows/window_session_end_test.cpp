// The end of the Windows session closes the window as its close button does:
// at once between commands, and the system is kept waiting until then.
#include "recording_dialogs.h"
#include "shell/derire_form.h"
#include "shell/termination_signals.h"

#include <QTest>

#include <chrono>
#include <future>
#include <memory>

#include <windows.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(WindowsSessionEnd, ClosesTheWindowAsItsCloseButtonDoes)
{
    RecordingDialogs dialogs;
    qen::TDERIREForm window{dialogs};
    auto requests = std::make_unique<qen::TerminationSignals>();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    requests->endWith(&window);

    const HWND listener = ::FindWindowW(L"qen10lic-termination-requests", nullptr);
    ASSERT_NE(listener, nullptr);
    auto answered = std::async(std::launch::async, [listener] {
        ::SendMessageW(listener, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
        ::SendMessageW(listener, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 10000)) << "the window stayed open";
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << "a question was asked";
    EXPECT_EQ(answered.wait_for(0s), std::future_status::timeout) << "the system was let go before the program ended";
    requests.reset(); // the program's end
    EXPECT_EQ(answered.wait_for(5s), std::future_status::ready);
}

} // namespace
