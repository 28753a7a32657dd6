#include "bench_scratch.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qen::bench {

namespace {

std::string temporaryRoot()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

void removeAll(const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

std::vector<std::string> makeFolders(const std::string& name, const std::vector<std::string>& bases)
{
    std::vector<std::string> made;
    for (const std::string& base : bases) {
        std::string pattern = (base.empty() ? temporaryRoot() : base) + "/" + name + "-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::fprintf(stderr, "%s: cannot make a folder like %s: %s\n", name.c_str(), pattern.c_str(),
                         std::strerror(errno));
            removeAll(made);
            std::exit(1);
        }
        made.push_back(pattern);
    }
    return made;
}

// The child's processes that outlive it (a tool it started, stopped with it
// or not) would hold or refill the folders: end them before removing.
void endGroup(pid_t group)
{
    ::kill(-group, SIGKILL);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::kill(-group, 0) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

[[noreturn]] void endAs(int status, int stoppedBy)
{
    int signal = stoppedBy;
    if (!signal && WIFSIGNALED(status))
        signal = WTERMSIG(status);
    if (signal) {
        std::fflush(nullptr);
        std::signal(signal, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
        ::raise(signal);
    }
    std::exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

} // namespace

std::vector<std::string> enterScratch(const std::string& name, const std::vector<std::string>& bases)
{
    const std::vector<std::string> folders = makeFolders(name, bases);
    sigset_t stops, before;
    sigemptyset(&stops);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stops, s);
    // Held until the child is known, so a stop now is passed on, not lost.
    ::sigprocmask(SIG_BLOCK, &stops, &before);
    std::fflush(nullptr);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        removeAll(folders);
        std::exit(1);
    }
    if (child == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            std::_Exit(1);
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        return folders;
    }
    ::setpgid(child, child); // also here: a stop may come before the child has run

    int status = 0;
    int stoppedBy = 0;
    for (;;) {
        const timespec tick{0, 100 * 1000 * 1000};
        const int signal = ::sigtimedwait(&stops, nullptr, &tick);
        if (signal > 0) {
            stoppedBy = signal;
            ::kill(-child, signal);
        }
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR))
            break;
    }
    endGroup(child);
    removeAll(folders);
    if (stoppedBy)
        std::fprintf(stderr, "%s: stopped; its folders are removed\n", name.c_str());
    endAs(status, stoppedBy);
}

} // namespace qen::bench
