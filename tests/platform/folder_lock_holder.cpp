// Takes the folder lock of the folder named by its one argument and says
// "held", "busy" or "error <code>" on a line; holding it, waits until its
// standard input ends, then lets go. For tests that try the lock from
// processes that share nothing but the folder (two Wine prefixes, each with
// a server of its own, stand for two Windows sessions or machines).
#include "platform/folder_lock.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: folder_lock_holder FOLDER\n");
        return 2;
    }
    qen::platform::FolderLock lock;
    bool busy = false;
    const std::error_code error = lock.tryLock(argv[1], busy);
    if (error) {
        std::printf("error %d\n", error.value());
        return 1;
    }
    std::printf(busy ? "busy\n" : "held\n");
    std::fflush(stdout);
    if (busy)
        return 0;
    while (std::getchar() != EOF) {
    }
    return 0;
}
