// Throughput and memory of the archiver against `zip -1` on the same file.
//
//   archive_bench [--dir FOLDER] [--mib N] [--zip64]
//
// Makes a file of N MiB (default 1024) of mixed data, like a database file: pages
// of text rows, of noise and of mostly zeros. Each archiver runs as a child
// process, so its peak memory (ru_maxrss) is its own. --zip64 also packs a sparse
// file just over 4 GiB and checks it with `unzip -t`.

#include "errors.h"
#include "zipper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Run {
    double seconds = 0;
    long maxRssKiB = 0;
    int status = -1;
};

Run runChild(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    Run run;
    rusage usage {};
    int status = 0;
    ::wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.maxRssKiB = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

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
    const long pages = mib * (1024 * 1024 / long(kPage));
    for (long p = 0; p < pages; ++p) {
        std::memset(page.data(), 0, kPage);
        const int kind = int(p % 10);
        if (kind < 4) {
            size_t at = 0;
            for (long row = p * 40; at + 80 < kPage; ++row) {
                const int n = std::snprintf(reinterpret_cast<char*>(page.data() + at), 80,
                                            "%ld|UBND xa %u|so lieu ke toan nam %u|", row, unsigned(rng() % 500),
                                            2000 + unsigned(rng() % 25));
                at += size_t(n);
            }
        } else if (kind < 7) {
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

void warmCache(const std::string& path)
{
    std::vector<char> buffer(1 << 20);
    const int fd = ::open(path.c_str(), O_RDONLY);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
}

long long fileSize(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).size();
}

int pack(const char* source, const char* package)
{
    try {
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

    std::string base;
    long mib = 1024;
    bool zip64 = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dir" && i + 1 < argc)
            base = argv[++i];
        else if (a == "--mib" && i + 1 < argc)
            mib = std::stol(argv[++i]);
        else if (a == "--zip64")
            zip64 = true;
        else {
            std::fprintf(stderr, "usage: archive_bench [--dir FOLDER] [--mib N] [--zip64]\n");
            return 2;
        }
    }
    QTemporaryDir temp(base.empty() ? QDir::tempPath() + QStringLiteral("/archive_bench-XXXXXX")
                                    : QString::fromStdString(base) + QStringLiteral("/archive_bench-XXXXXX"));
    if (!temp.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    const std::string dir = temp.path().toStdString();
    const std::string self = "/proc/self/exe";
    const std::string small = dir + "/small.E";
    const std::string large = dir + "/ZAVEZO10.E";
    const std::string ours = dir + "/QEN10LIC.ZIP";
    const std::string theirs = dir + "/zip1.zip";

    makeMixedFile(small, 64);
    makeMixedFile(large, mib);
    warmCache(small);
    warmCache(large);

    const Run smallRun = runChild({self, "--pack", small, ours});
    std::printf("64 MiB:  archiver %.2f s, peak memory %ld KiB\n", smallRun.seconds, smallRun.maxRssKiB);

    const double mb = double(fileSize(large)) / 1e6;
    Run best[2];
    for (int round = 0; round < 2; ++round) {
        const Run a = runChild({self, "--pack", large, ours});
        ::unlink(theirs.c_str());
        const Run z = runChild({"zip", "-1", "-q", "-j", theirs, large});
        if (a.status != 0 || z.status != 0) {
            std::fprintf(stderr, "a run failed: archiver %d, zip %d\n", a.status, z.status);
            return 1;
        }
        std::printf("%ld MiB round %d: archiver %.2f s (%.0f MB/s, peak %ld KiB), zip -1 %.2f s (%.0f MB/s)\n", mib,
                    round + 1, a.seconds, mb / a.seconds, a.maxRssKiB, z.seconds, mb / z.seconds);
        if (round == 0 || a.seconds < best[0].seconds)
            best[0] = a;
        if (round == 0 || z.seconds < best[1].seconds)
            best[1] = z;
    }
    std::printf("best: archiver/zip time ratio %.3f; sizes: file %lld, archiver %lld, zip -1 %lld bytes\n",
                best[0].seconds / best[1].seconds, fileSize(large), fileSize(ours), fileSize(theirs));
    std::printf("peak memory: 64 MiB %ld KiB, %ld MiB %ld KiB\n", smallRun.maxRssKiB, mib, best[0].maxRssKiB);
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
