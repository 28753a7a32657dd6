#include "engine_process.h"

#include "character_type.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qen {

void prepareEngineProcess()
{
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devNull >= 0) {
        ::dup2(devNull, STDIN_FILENO);
        ::close(devNull);
    }

    platform::useUtf8CharacterType();

    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    std::string base = (runtimeDir && *runtimeDir) ? runtimeDir : "/tmp";
    std::string lockDir = base + "/qen10lic-firebird-" + std::to_string(::getuid());
    if (::mkdir(lockDir.c_str(), 0700) != 0 && errno != EEXIST)
        return; // the engine falls back to its own folder and says why if that fails
    ::setenv("FIREBIRD_LOCK", lockDir.c_str(), 1);
}

} // namespace qen
