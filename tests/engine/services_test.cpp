// The engine's Firebird services, with a short quiet limit, against a service
// that really stops talking: the backup tool, in a restore from a named pipe
// nobody writes to or a backup into one nobody reads, waits in opening that
// file and prints nothing. The run must fail through the error callback once
// the limit has passed, not hang.
//
// Each run is made in a child process, which the test kills when it has not
// answered in a minute. The child ends with _exit: the stalled service is still
// waiting in open(), and Firebird's exit handlers would wait for it for ever.

#include "callback_recorder.h"
#include "firebird_services.h"
#include "script_runner.h"
#include "script_texts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using qen::test::CallbackRecorder;
using qen::test::Event;

const std::string kPassword = "Khong-Phai-Mat-Khau";
constexpr auto kQuietLimit = 3s;

struct ChildRun {
    bool answered = false;
    std::chrono::milliseconds took{};
    std::vector<Event> events;

    std::vector<Event> of(const std::string& kind) const
    {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }
};

// Runs the script against the real services in a child process and reads back
// what its callbacks got and how long the run took.
ChildRun runInChild(const std::string& script)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        CallbackRecorder rec;
        qen::script::FirebirdServices services(kQuietLimit);
        const auto start = std::chrono::steady_clock::now();
        qen::script::runScript(script,
                               {CallbackRecorder::onError, CallbackRecorder::onBefore, CallbackRecorder::onAfter,
                                CallbackRecorder::onProgress},
                               services);
        const auto took = std::chrono::steady_clock::now() - start;
        std::string out = std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
        out += '\0';
        for (const Event& e : rec.events)
            for (const std::string* s : {&e.kind, &e.first, &e.second})
                out += *s + '\0';
        for (size_t done = 0; done < out.size();) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string in;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0)
            ended = true;
        else
            in.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    if (!ended)
        ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);

    ChildRun run;
    run.answered = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !in.empty();
    std::vector<std::string> parts;
    for (size_t at = 0; at < in.size();) {
        const size_t nul = in.find('\0', at);
        if (nul == std::string::npos)
            break;
        parts.push_back(in.substr(at, nul - at));
        at = nul + 1;
    }
    if (parts.empty())
        return run;
    run.took = std::chrono::milliseconds(std::stoll(parts[0]));
    for (size_t i = 1; i + 2 < parts.size(); i += 3)
        run.events.push_back({parts[i], parts[i + 1], parts[i + 2]});
    return run;
}

class SilentService : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/ibescript-services-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        pipe_ = dir_ / "ZAVEZO.BK";
        ASSERT_EQ(::mkfifo(pipe_.c_str(), 0600), 0);
    }

    void TearDown() override { fs::remove_all(dir_); }

    static void expectStopped(const ChildRun& run, const char* step)
    {
        ASSERT_TRUE(run.answered) << "the run did not end within a minute";
        const auto errors = run.of("error");
        ASSERT_EQ(errors.size(), 1u);
        const std::string expected = std::string(step) +
                                     " không hoàn tất: bộ máy Firebird ngừng trả lời (không có dòng kết quả mới "
                                     "trong 3 giây)";
        EXPECT_EQ(errors[0].second.rfind(expected, 0), 0u) << errors[0].second;
        EXPECT_NE(errors[0].first.find("Password=*****"), std::string::npos) << errors[0].first;
        ASSERT_EQ(run.of("after").size(), 1u);
        EXPECT_EQ(run.of("after")[0].second, "0");
        // The limit, plus at most two of the query's own one-second timeouts and the start.
        EXPECT_GE(run.took, kQuietLimit);
        EXPECT_LT(run.took, 15s);
        for (const Event& e : run.events) {
            EXPECT_EQ(e.first.find(kPassword), std::string::npos) << e.first;
            EXPECT_EQ(e.second.find(kPassword), std::string::npos) << e.second;
        }
    }

    fs::path dir_;
    fs::path pipe_;
};

TEST_F(SilentService, RestoreFromAPipeNobodyWritesToFailsNamingTheRestore)
{
    const ChildRun run = runInChild(qen::test::restoreScript(
        pipe_.string(), (dir_ / "ZAVEZO10.E.new").string(), qen::test::restoreParams(kPassword)));
    expectStopped(run, "Phục hồi");
    EXPECT_FALSE(fs::exists(dir_ / "ZAVEZO10.E.new"));
}

TEST_F(SilentService, BackupIntoAPipeNobodyReadsFailsNamingTheBackup)
{
    const fs::path db = dir_ / "ZAVEZO10.E";
    const std::string command = std::string(MAKE_SAMPLE_DB) + " --out '" + db.string() + "' --units 3 >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const ChildRun run =
        runInChild(qen::test::backupScript(db.string(), pipe_.string(), qen::test::backupParams(kPassword)));
    expectStopped(run, "Sao lưu");
}

} // namespace
