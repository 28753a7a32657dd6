// Load and unload of IBEScript.dll, alternated round by round: from its bytes
// in memory by our loader (platform/library.h), and from its file by the
// system's LoadLibraryW. Reports the median of each and their ratio.
#include "platform/library.h"
#include "platform/memory_file.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: memory_library_bench [ROUNDS] [IBEScript.dll]\n"
                    "  ROUNDS         loads and unloads of each kind, alternated (50)\n"
                    "  IBEScript.dll  the library to load (the one built with this bench)\n"
                    "Writes no file; the library is read into memory.\n");
        return 0;
    }
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
    const std::string path = argc > 2 ? argv[2] : QEN_ENGINE_DLL;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.empty() || rounds < 1) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 2;
    }
    const std::wstring widePath(path.begin(), path.end());

    std::vector<double> memory, system;
    for (int i = 0; i < rounds; ++i) {
        // The memory file is made once, as the program provisions it at start.
        qen::platform::MemoryFile file;
        if (file.create() || file.write(bytes.data(), bytes.size()))
            return 1;
        auto start = Clock::now();
        {
            qen::platform::Library library;
            std::string text;
            if (library.load(file, "IBEScript.dll", text) || !library.symbol("ExecScriptText2")) {
                std::fprintf(stderr, "%s\n", text.c_str());
                return 1;
            }
        }
        memory.push_back(milliseconds(Clock::now() - start));

        start = Clock::now();
        const HMODULE module = ::LoadLibraryW(widePath.c_str());
        if (!module || !::GetProcAddress(module, "ExecScriptText2"))
            return 1;
        ::FreeLibrary(module);
        system.push_back(milliseconds(Clock::now() - start));
    }
    const double m = median(memory), s = median(system);
    std::printf("IBEScript.dll, %zu bytes, %d rounds, load + look-up + unload (median):\n", bytes.size(), rounds);
    std::printf("  from memory (our loader):  %.3f ms\n", m);
    std::printf("  from disk (LoadLibraryW):  %.3f ms\n", s);
    std::printf("  ratio memory / disk:       %.2fx\n", m / s);
    return 0;
}
