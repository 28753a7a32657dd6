// Throughput and memory of the archiver against `zip -1` on the same file.
//
//   archive_bench [--dir FOLDER] [--mib N] [--synthetic] [--rounds R] [--zip64]
//
// Makes a unit database of about N MiB (default 1024) with make_sample_db (units
// of 64 KiB blobs, as "4. Tạo file" packs them), or with --synthetic a file of
// mixed pages: text rows, noise and mostly zeros. Each archiver runs as a child
// process, so its peak memory (ru_maxrss) is its own: once with every hardware
// thread, once bound to two processors (as a two-core machine would run it), then
// `zip -1`. --zip64 also packs a sparse file just over 4 GiB and checks it with
// `unzip -t`.

#include "archive/zipper.h"
#include "bench_options.h"
#include "bench_scratch.h"
#include "common/errors.h"
#include "platform/hardware_threads.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char kUsage[] =
    "usage: archive_bench [--dir FOLDER] [--mib N] [--synthetic] [--rounds R] [--zip64]\n"
    "  --dir        where the files are made, in a folder of their own that is removed\n"
    "               at the end or when the bench is stopped ($TMPDIR or /tmp)\n"
    "  --mib        size of the large file in MiB (1024)\n"
    "  --synthetic  a file of mixed pages instead of a unit database\n"
    "  --rounds     rounds of the large file (2)\n"
    "  --zip64      also pack a sparse file just over 4 GiB and check it with unzip -t\n";

// What one child run cost. status holds the exit code, 127 when the program could not be started,
// or -1 when a signal ended it, so only 0 means success.
struct Run {
    double seconds = 0;
    long maxRssKiB = 0;
    int status = -1;
};

// cpus > 0 binds the child to that many of the processors this process may use.
Run runChild(const std::vector<std::string>& args, int cpus = 0)
{
    // The pointers lead into the strings of args, which outlive the call to execvp. It takes
    // non-const pointers but does not write through them, hence the cast.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // execvp finds the end of the list by this null pointer.
    argv.push_back(nullptr);

    // Parent and child share the output, so text still in this buffer would otherwise appear after
    // whatever the child prints.
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The binding is set in the child, between fork and exec: it survives the exec and leaves
        // the parent free to use all its processors.
        if (cpus > 0) {
            cpu_set_t allowed, chosen;
            CPU_ZERO(&chosen);
            ::sched_getaffinity(0, sizeof allowed, &allowed);
            // Takes the lowest-numbered allowed processors. With 2, 3 and 6 allowed and cpus at 2,
            // the child gets 2 and 3; with fewer allowed than asked for, it gets them all.
            for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cpus; ++cpu)
                if (CPU_ISSET(cpu, &allowed)) {
                    CPU_SET(cpu, &chosen);
                    ++taken;
                }
            ::sched_setaffinity(0, sizeof chosen, &chosen);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    Run run;
    // wait4 fills this with the usage of this one child, whereas RUSAGE_CHILDREN would give the
    // largest peak of all children so far. On Linux ru_maxrss is in KiB.
    rusage usage {};
    int status = 0;
    ::wait4(pid, &status, 0, &usage);
    // Wall time from before the fork until the child has been reaped, so starting the program is
    // part of it, for the archiver and for zip alike.
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.maxRssKiB = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Pages come in a cycle of ten: four of text rows, three of noise, three of zeros behind a 64-byte
// random head. The same size gives the same bytes on each run, because the generator has a fixed
// seed.
void makeMixedFile(const std::string& path, long mib)
{
    constexpr size_t kPage = 8192;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::mt19937 rng(42);
    std::vector<unsigned char> page(kPage);
    // One MiB is 128 pages of 8 KiB, so 64 MiB makes 8192 pages.
    const long pages = mib * (1024 * 1024 / long(kPage));
    for (long p = 0; p < pages; ++p) {
        std::memset(page.data(), 0, kPage);
        const int kind = int(p % 10);
        if (kind < 4) {
            size_t at = 0;
            // The bound leaves more than 80 bytes for each row, the limit given to snprintf, so no
            // row can run past the page. What is left at the end stays zero from the memset. Page
            // 2 starts at row 80, and neighbouring text pages repeat some row numbers.
            for (long row = p * 40; at + 80 < kPage; ++row) {
                const int n = std::snprintf(reinterpret_cast<char*>(page.data() + at), 80,
                                            "%ld|UBND xa %u|so lieu ke toan nam %u|", row, unsigned(rng() % 500),
                                            2000 + unsigned(rng() % 25));
                // n leaves out the terminating zero, so the next row overwrites it. A row takes at
                // most 57 bytes even with a 19-digit number, so it is never cut short and n is the
                // length really written.
                at += size_t(n);
            }
        } else if (kind < 7) {
            // Four bytes for each draw from the generator; the page size is a multiple of four, so
            // the last copy ends exactly at the page's end.
            for (size_t i = 0; i < kPage; i += 4) {
                const std::uint32_t r = rng();
                std::memcpy(page.data() + i, &r, 4);
            }
        } else {
            for (size_t i = 0; i < 64; ++i)
                page[i] = static_cast<unsigned char>(rng());
        }
        std::fwrite(page.data(), 1, kPage, f);
    }
    std::fclose(f);
}

#ifdef MAKE_SAMPLE_DB
// A real unit database, as "4. Tạo file" finds it after the restore: about 78 KB a unit.
void makeSampleDb(const std::string& path, long mib)
{
    // 64 MiB gives 67108864 / 78400 = 855 units. The lower bound of 1 keeps a size of zero from
    // asking for an empty database.
    const long units = std::max(1L, mib * 1024 * 1024 / 78400);
    const Run made = runChild({MAKE_SAMPLE_DB, "--out", path, "--units", std::to_string(units), "--blob-bytes", "65536"});
    if (made.status != 0) {
        std::fprintf(stderr, "make_sample_db failed for %s\n", path.c_str());
        std::exit(1);
    }
}
#endif

// Reads the file once and drops the data, so that it is in the system's page cache and the first
// timed run does not pay for the disk alone.
void warmCache(const std::string& path)
{
    std::vector<char> buffer(1 << 20);
    const int fd = ::open(path.c_str(), O_RDONLY);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
}

// A new QFileInfo for each call, so the size is read afresh after a package has been rewritten. A
// missing file counts as 0.
long long fileSize(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).size();
}

// The work of a child started with --pack. The result becomes its exit code: 0 when packed, 1 when
// the archiver threw, 2 when the source could not be added.
int pack(const char* source, const char* package)
{
    try {
        // Runs share one package path, so the package of the previous run goes first and each run
        // starts from nothing.
        QFile::remove(QString::fromLocal8Bit(package));
        qen::Zipper zip;
        zip.setFileName(QString::fromLocal8Bit(package));
        if (!zip.addFile(QString::fromLocal8Bit(source)))
            return 2;
        zip.setPassword(QString());
        zip.save();
        zip.close();
        return 0;
    } catch (const qen::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--pack") == 0)
        return pack(argv[2], argv[3]);
    qen::bench::answerHelp(argc, argv, kUsage);

    std::string base;
    long mib = 1024;
    int rounds = 2;
    bool zip64 = false;
    bool synthetic = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dir" && i + 1 < argc)
            base = argv[++i];
        else if (a == "--mib" && i + 1 < argc)
            mib = std::stol(argv[++i]);
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::stoi(argv[++i]));
        else if (a == "--zip64")
            zip64 = true;
        else if (a == "--synthetic")
            synthetic = true;
        else
            qen::bench::refuseArguments("archive_bench", QStringLiteral("unknown or incomplete option ") +
                                                             QString::fromLocal8Bit(argv[i]),
                                        kUsage);
    }
#ifndef MAKE_SAMPLE_DB
    synthetic = true;
#endif
    const std::string dir = qen::bench::enterScratch("archive_bench", {base}).front();
    const std::string self = "/proc/self/exe";
    const std::string empty = dir + "/empty.E";
    const std::string small = dir + "/small.E";
    const std::string large = dir + "/ZAVEZO10.E";
    const std::string ours = dir + "/QEN10LIC.ZIP";
    const std::string theirs = dir + "/zip1.zip";

    std::printf("making %s files of 64 and %ld MiB...\n", synthetic ? "synthetic" : "unit database", mib);
    std::fflush(stdout);
    std::fclose(std::fopen(empty.c_str(), "wb"));
    if (synthetic) {
        makeMixedFile(small, 64);
        makeMixedFile(large, mib);
    }
#ifdef MAKE_SAMPLE_DB
    else {
        makeSampleDb(small, 64);
        makeSampleDb(large, mib);
    }
#endif
    warmCache(small);
    warmCache(large);

    const unsigned all = qen::platform::hardwareThreads();
    const unsigned two = std::min(all, 2u);
    std::printf("hardware threads: %u; the pinned runs use %u\n", all, two);

    // What the process costs before any data: the floor under the peaks below.
    const Run idle = runChild({self, "--pack", empty, ours});
    std::printf("empty file: peak memory %ld KiB\n", idle.maxRssKiB);

    const double smallMb = double(fileSize(small)) / 1e6;
    for (const unsigned threads : {all, two}) {
        const Run r = runChild({self, "--pack", small, ours}, threads == all ? 0 : int(threads));
        std::printf("%.0f MB, %u threads: archiver %.2f s, peak memory %ld KiB\n", smallMb, threads, r.seconds,
                    r.maxRssKiB);
    }

    const double mb = double(fileSize(large)) / 1e6;
    Run best[3];
    for (int round = 0; round < rounds; ++round) {
        const Run a = runChild({self, "--pack", large, ours});
        const long long oursSize = fileSize(ours);
        const Run p = runChild({self, "--pack", large, ours}, int(two));
        ::unlink(theirs.c_str());
        const Run z = runChild({"zip", "-1", "-q", "-j", theirs, large});
        if (a.status != 0 || p.status != 0 || z.status != 0 || fileSize(ours) != oursSize) {
            std::fprintf(stderr, "a run failed: archiver %d and %d, zip %d\n", a.status, p.status, z.status);
            return 1;
        }
        std::printf("%.0f MB round %d: archiver %u threads %.2f s (%.0f MB/s, peak %ld KiB), %u threads %.2f s "
                    "(%.0f MB/s, peak %ld KiB), zip -1 %.2f s (%.0f MB/s)\n",
                    mb, round + 1, all, a.seconds, mb / a.seconds, a.maxRssKiB, two, p.seconds, mb / p.seconds,
                    p.maxRssKiB, z.seconds, mb / z.seconds);
        std::fflush(stdout);
        const Run* runs[3] = {&a, &p, &z};
        for (int i = 0; i < 3; ++i)
            if (round == 0 || runs[i]->seconds < best[i].seconds)
                best[i] = *runs[i];
    }
    const long long oursSize = fileSize(ours);
    const long long zipSize = fileSize(theirs);
    std::printf("best: zip -1 / archiver time: %.2fx with %u threads, %.2fx with %u threads\n",
                best[2].seconds / best[0].seconds, all, best[2].seconds / best[1].seconds, two);
    std::printf("sizes: file %lld, archiver %lld, zip -1 %lld bytes (archiver %+.3f%%)\n", fileSize(large), oursSize,
                zipSize, 100.0 * double(oursSize - zipSize) / double(zipSize));
    std::printf("peak memory, %ld MiB: %ld KiB with %u threads, %ld KiB with %u\n", mib, best[0].maxRssKiB, all,
                best[1].maxRssKiB, two);
    const Run check = runChild({"unzip", "-tqq", ours});
    std::printf("unzip -t of the archiver's package: %s\n", check.status == 0 ? "OK" : "FAILED");

    if (zip64) {
        // Mostly a hole, with data at both ends, so it is quick to make and read.
        const std::string huge = dir + "/HUGE.E";
        const long long hugeSize = (4LL << 30) + 12345;
        const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const char head[] = "start of a file past 4 GiB";
        const char tail[] = "end of it";
        if (fd < 0 || ::pwrite(fd, head, sizeof head, 0) < 0
            || ::pwrite(fd, tail, sizeof tail, hugeSize - long(sizeof tail)) < 0) {
            std::perror(huge.c_str());
            return 1;
        }
        ::close(fd);
        ::unlink(large.c_str());
        const std::string hugePackage = dir + "/HUGE.ZIP";
        const Run h = runChild({self, "--pack", huge, hugePackage});
        const Run t = runChild({"unzip", "-tqq", hugePackage});
        std::printf("zip64: %lld-byte file packed in %.2f s (peak %ld KiB) to %lld bytes; unzip -t %s\n", hugeSize,
                    h.seconds, h.maxRssKiB, fileSize(hugePackage), t.status == 0 ? "OK" : "FAILED");
        runChild({"sh", "-c", "zipinfo -v '" + hugePackage + "' | grep -iE 'minimum software|compression method|uncompressed size'"});
    }
    return 0;
}
