// Backup plus restore of a 10,000-unit master with 64 KiB blobs: the
// program's scripts through ExecScriptText2 against gbak -b -g -l -ig then
// gbak -c -rep -o, on the same file in the same run. Each side runs twice,
// alternating, and its better time counts.
//
//   engine_bench [--units N] [--blob-bytes B] [--keep DIR]
//
// The work happens in a folder of its own under $TMPDIR (or /tmp), removed at
// the end or when the bench is stopped. --keep DIR keeps the master there
// for the next run, and uses it when it is there.

#include "bench_options.h"
#include "bench_scratch.h"
#include "common/engine_process.h"
#include "ibescript.h"
#include "script_texts.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: engine_bench [--units N] [--blob-bytes B] [--keep DIR]\n"
    "  --units       units of the sample master (10000)\n"
    "  --blob-bytes  bytes of each unit's DULIEU (65536)\n"
    "  --keep        keep the master in DIR and use it again next time (made\n"
    "                whole or not at all); the rest is made in a folder of its\n"
    "                own under $TMPDIR or /tmp, removed at the end or when stopped\n";

// Running total across both rounds, raised by onError and tested by engineRun once its two scripts
// have ended.
int errors = 0;

int32_t IBES_CALL onError(const char*, const char* error)
{
    ++errors;
    std::fprintf(stderr, "engine error: %s\n", error);
    return 1;
}

// Quotes one word for the shell that std::system starts. A quote inside the word closes the
// string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string sh(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void runOrDie(const std::string& cmd)
{
    // Standard input is empty, so a tool that prompts gets end of file instead of waiting.
    // Standard output is dropped, while standard error still reaches the terminal.
    if (std::system((cmd + " </dev/null >/dev/null").c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", cmd.c_str());
        std::exit(1);
    }
}

double seconds(const std::chrono::steady_clock::time_point& from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double engineRun(const fs::path& db, const fs::path& bk)
{
    const std::string pw = "bench-password";
    const auto t0 = std::chrono::steady_clock::now();
    const std::string backup = qen::test::backupScript(db.string(), bk.string(), qen::test::backupParams(pw));
    ExecScriptText2(backup.c_str(), onError, nullptr, nullptr, nullptr);
    // The clock keeps running from t0, so this is the backup alone and the restore is the later
    // total minus it: 9 s in all with tb at 4 s prints 4 and 5.
    const double tb = seconds(t0);
    const std::string restore = qen::test::restoreScript(bk.string(), db.string(), qen::test::restoreParams(pw));
    ExecScriptText2(restore.c_str(), onError, nullptr, nullptr, nullptr);
    const double t = seconds(t0);
    std::printf("  engine: backup %.2f s, restore %.2f s\n", tb, t - tb);
    // Tested before returning, so a run that reported an error never supplies a time.
    if (errors) {
        std::fprintf(stderr, "the engine reported errors\n");
        std::exit(1);
    }
    // The total is already taken, so deleting the backup is not timed.
    fs::remove(bk);
    return t;
}

double gbakRun(const std::string& gbak, const fs::path& db, const fs::path& bk)
{
    const auto t0 = std::chrono::steady_clock::now();
    runOrDie(sh(gbak) + " -b -g -l -ig " + sh(db.string()) + " " + sh(bk.string()) + " -user SYSDBA");
    const double tb = seconds(t0);
    // -rep puts the restored database over db, so the next run backs up the file this one
    // produced.
    runOrDie(sh(gbak) + " -c -rep -o " + sh(bk.string()) + " " + sh(db.string()) + " -user SYSDBA");
    const double t = seconds(t0);
    std::printf("  gbak:   backup %.2f s, restore %.2f s\n", tb, t - tb);
    fs::remove(bk);
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    qen::bench::answerHelp(argc, argv, kUsage);
    long units = 10000, blobBytes = 65536;
    std::string keep;
    for (int i = 1; i < argc; i += 2) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            qen::bench::refuseArguments("engine_bench", QStringLiteral("missing value after ") + argv[i], kUsage);
        if (a == "--units")
            units = std::atol(argv[i + 1]);
        else if (a == "--blob-bytes")
            blobBytes = std::atol(argv[i + 1]);
        else if (a == "--keep")
            keep = argv[i + 1];
        else
            qen::bench::refuseArguments("engine_bench", QStringLiteral("unknown option ") + argv[i], kUsage);
    }
    const fs::path dir = qen::bench::enterScratch("engine_bench", {""}).front();
    qen::prepareEngineProcess();
    const char* gbakEnv = std::getenv("GBAK");
    const std::string gbak = gbakEnv && *gbakEnv ? gbakEnv : GBAK_PATH;

    if (!keep.empty())
        fs::create_directories(keep);
    const fs::path master = (keep.empty() ? dir : fs::path(keep)) / "master.fdb";
    if (!fs::exists(master)) {
        std::printf("making %ld units x %ld bytes...\n", units, blobBytes);
        std::fflush(stdout);
        // Made in the scratch folder, then moved: a kept master is never half made.
        const fs::path making = dir / "making.fdb";
        runOrDie(sh(MAKE_SAMPLE_DB) + " --out " + sh(making.string()) + " --units " + std::to_string(units) +
                 " --blob-bytes " + std::to_string(blobBytes));
        std::error_code sameDevice;
        fs::rename(making, master, sameDevice);
        if (sameDevice) {
            fs::copy_file(making, master.string() + ".part", fs::copy_options::overwrite_existing);
            fs::rename(master.string() + ".part", master);
        }
    }
    const fs::path db = dir / "ZAVEZO10.E";
    fs::copy_file(master, db, fs::copy_options::overwrite_existing);
    std::printf("database: %.1f MB\n", fs::file_size(db) / 1e6);

    double engine = 1e9, tool = 1e9;
    for (int round = 0; round < 2; ++round) {
        engine = std::min(engine, engineRun(db, dir / "ZAVEZO.BK"));
        tool = std::min(tool, gbakRun(gbak, db, dir / "gbak.bk"));
    }
    std::printf("ExecScriptText2 backup + restore: %.2f s\n", engine);
    std::printf("gbak -b -g -l -ig + gbak -c -rep -o: %.2f s\n", tool);
    std::printf("ratio engine / gbak: %.3f\n", engine / tool);

    return 0;
}
