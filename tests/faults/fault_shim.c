// A preload library that fails the n-th call of one kind made on a file
// under one folder, the way a failing disk would.
//
// Environment:
//   QEN_FAULT_ROOT    only calls on paths under this folder count (required)
//   QEN_FAULT_KIND    the kind to fail (see kKinds); none: count only
//   QEN_FAULT_AT      fail the n-th call of that kind, 1-based; 0: count only
//   QEN_FAULT_ERRNO   the error given, as a number; EIO by default
//   QEN_FAULT_REPORT  a file that gets "fired <kind> <n> <call> <path>" when
//                     the fault fires and "calls <kind> <count>" per kind at exit
//   QEN_FAULT_ARMED   "1": count from the start; otherwise from the first
//                     qen_fault_arm(1), so a driver can keep its set-up out
//
// Calls are counted in every thread of the process, the engine's included,
// and in every process started under the same report: the counts and the
// switch live in a file beside the report (<report>.state) that each of them
// maps, so a child the driver starts (the engine's worker) counts on where
// its parent stands, armed or not. Once the fault has fired, the call goes
// through again, as on a disk whose error was transient.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

// The values index both kKinds and counts, so a new kind goes in before kKindCount and its name at
// the same place in kKinds.
enum Kind { kWrite, kPwrite, kFsync, kRename, kCopy, kOpenWrite, kOpenRead, kTruncate, kKindCount };

// These names are what QEN_FAULT_KIND is compared with and what the report prints. A kind without
// a name here would leave a null pointer for the strcmp in setUp.
static const char* const kKinds[kKindCount] = {"write",      "pwrite",    "fsync",    "rename",
                                               "copy",       "open_write", "open_read", "ftruncate"};

static char root[PATH_MAX];
static size_t rootLength;
static int faultKind = -1;
static long faultAt;
static int faultErrno = EIO;
static char report[PATH_MAX];
// Shared by the processes of one run (see above); this process's own when
// there is no report to put it beside.
struct State {
    int armed;
    long counts[kKindCount];
};
static struct State own;
static struct State* state = &own;

// Makes a pointer and a getter for one C library function. RTLD_NEXT looks past this library, so
// the getter yields the real function and not the wrapper of the same name, which would call
// itself for ever. The lookup waits for the first use, so it does not depend on setUp having run.
// The store goes through void** because ISO C has no cast from an object pointer to a function
// pointer.
#define REAL(ret, name, ...)                                                                                          \
    static ret (*real_##name)(__VA_ARGS__);                                                                           \
    static ret (*get_##name(void))(__VA_ARGS__)                                                                       \
    {                                                                                                                 \
        if (!real_##name)                                                                                             \
            *(void**)&real_##name = dlsym(RTLD_NEXT, #name);                                                          \
        return real_##name;                                                                                           \
    }

// Each name here has its wrapper further down. The 64 forms are symbols of their own, called by
// programs built for large file offsets, and the __open_2 family is what the fortified headers
// call for an open without a mode; a form left out would slip by uncounted.
REAL(ssize_t, write, int, const void*, size_t)
REAL(ssize_t, writev, int, const struct iovec*, int)
REAL(ssize_t, pwrite, int, const void*, size_t, off_t)
REAL(ssize_t, pwrite64, int, const void*, size_t, off64_t)
REAL(ssize_t, pwritev, int, const struct iovec*, int, off_t)
REAL(ssize_t, pwritev64, int, const struct iovec*, int, off64_t)
REAL(int, fsync, int)
REAL(int, fdatasync, int)
REAL(int, rename, const char*, const char*)
REAL(int, renameat, int, const char*, int, const char*)
REAL(int, renameat2, int, const char*, int, const char*, unsigned)
REAL(int, link, const char*, const char*)
REAL(int, linkat, int, const char*, int, const char*, int)
REAL(ssize_t, copy_file_range, int, off64_t*, int, off64_t*, size_t, unsigned)
REAL(int, open, const char*, int, ...)
REAL(int, open64, const char*, int, ...)
REAL(int, openat, int, const char*, int, ...)
REAL(int, openat64, int, const char*, int, ...)
REAL(int, __open_2, const char*, int)
REAL(int, __open64_2, const char*, int)
REAL(int, __openat_2, int, const char*, int)
REAL(int, __openat64_2, int, const char*, int)
REAL(int, creat, const char*, mode_t)
REAL(int, creat64, const char*, mode_t)
REAL(int, mkostemp, char*, int)
REAL(int, mkstemp, char*)
REAL(int, ftruncate, int, off_t)
REAL(int, ftruncate64, int, off64_t)
REAL(int, truncate, const char*, off_t)
REAL(int, fallocate, int, int, off_t, off_t)
REAL(int, fallocate64, int, int, off64_t, off64_t)
REAL(int, posix_fallocate, int, off_t, off_t)
REAL(int, posix_fallocate64, int, off64_t, off64_t)

static void appendReport(const char* text)
{
    // No QEN_FAULT_REPORT was given, so there is nowhere to write.
    if (!report[0])
        return;
    // Opening and writing the report may change errno, which the program under test could still be
    // about to read.
    const int saved = errno;
    // The real open and write are called directly. Through the wrappers, a report kept under the
    // root would count its own calls and could set off the fault.
    const int fd = get_open()(report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        // One write: lines of several threads stay whole.
        (void)!get_write()(fd, text, strlen(text));
        close(fd);
    }
    errno = saved;
}

__attribute__((constructor)) static void setUp(void)
{
    const char* r = getenv("QEN_FAULT_ROOT");
    if (r && realpath(r, root))
        rootLength = strlen(root);
    const char* k = getenv("QEN_FAULT_KIND");
    for (int i = 0; k && i < kKindCount; ++i)
        if (strcmp(k, kKinds[i]) == 0)
            faultKind = i;
    const char* at = getenv("QEN_FAULT_AT");
    faultAt = at ? strtol(at, NULL, 10) : 0;
    const char* e = getenv("QEN_FAULT_ERRNO");
    if (e && atoi(e) > 0)
        faultErrno = atoi(e);
    const char* rep = getenv("QEN_FAULT_REPORT");
    if (rep)
        snprintf(report, sizeof report, "%s", rep);
    if (report[0]) {
        char path[PATH_MAX + 8];
        snprintf(path, sizeof path, "%s.state", report);
        const int fd = get_open()(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // Grown once, by whoever comes first; the zeros are the start.
        if (fd >= 0 && get_ftruncate()(fd, sizeof(struct State)) == 0) {
            void* shared = mmap(NULL, sizeof(struct State), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (shared != MAP_FAILED)
                state = shared;
        }
        if (fd >= 0)
            close(fd);
    }
    const char* a = getenv("QEN_FAULT_ARMED");
    if (a && strcmp(a, "1") == 0)
        __atomic_store_n(&state->armed, 1, __ATOMIC_SEQ_CST);
}

__attribute__((destructor)) static void tearDown(void)
{
    char line[4096];
    size_t used = 0;
    for (int i = 0; i < kKindCount; ++i)
        used += (size_t)snprintf(line + used, sizeof line - used, "calls %s %ld\n", kKinds[i],
                                 __atomic_load_n(&state->counts[i], __ATOMIC_SEQ_CST));
    appendReport(line);
}

// Counts from here on (1) or not (0); found by the driver with dlsym.
void qen_fault_arm(int on)
{
    __atomic_store_n(&state->armed, on, __ATOMIC_SEQ_CST);
}

// The character after the prefix must end the path or start a new part. With the root /tmp/db,
// /tmp/db and /tmp/db/a match and /tmp/db2/a does not. A shorter path already differs in strncmp,
// so path[rootLength] is not read beyond its end.
static int under(const char* path)
{
    return rootLength && strncmp(path, root, rootLength) == 0 && (path[rootLength] == '/' || !path[rootLength]);
}

// Asks the kernel for the name the descriptor has at this moment, so no table of opened files is
// needed and a file renamed while open is judged by its new place. Pipes and sockets give names
// that do not start with a slash and never match.
static int fdUnder(int fd)
{
    if (!rootLength || fd < 0)
        return 0;
    char link[64];
    char target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink adds no terminator; one byte is kept back for it.
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return 0;
    target[n] = '\0';
    return under(target);
}

// Builds the full name the way the kernel would look it up: an absolute path ignores dirfd, a
// relative one hangs on the working directory or on the folder dirfd stands for. With dirfd open
// on /tmp/db, "a/b" becomes /tmp/db/a/b. The joining is done on the text alone, so the file need
// not exist yet.
static int pathUnder(int dirfd, const char* path)
{
    if (!rootLength || !path)
        return 0;
    if (path[0] == '/')
        return under(path);
    char base[PATH_MAX];
    if (dirfd == AT_FDCWD) {
        if (!getcwd(base, sizeof base))
            return 0;
    } else {
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        const ssize_t n = readlink(link, base, sizeof base - 1);
        if (n <= 0)
            return 0;
        base[n] = '\0';
    }
    // Room for two paths, the slash and the terminator.
    char full[2 * PATH_MAX + 2];
    snprintf(full, sizeof full, "%s/%s", base, path);
    return under(full);
}

// True when this call is to fail: counts it and says so in the report,
// with the library that made the call (the engine's own, or the program's).
static int faultFrom(const void* caller, enum Kind kind, int counted, const char* call, const char* path)
{
    if (!counted || !__atomic_load_n(&state->armed, __ATOMIC_SEQ_CST))
        return 0;
    const long n = __atomic_add_fetch(&state->counts[kind], 1, __ATOMIC_SEQ_CST);
    if ((int)kind != faultKind || n != faultAt)
        return 0;
    char line[2 * PATH_MAX + 128];
    Dl_info where;
    const char* from = dladdr(caller, &where) && where.dli_fname ? where.dli_fname : "?";
    snprintf(line, sizeof line, "fired %s %ld %s %s from %s\n", kKinds[kind], n, call, path ? path : "", from);
    appendReport(line);
    errno = faultErrno;
    return 1;
}

// Expanded inside each wrapper, so the return address is its caller's.
#define fault(...) faultFrom(__builtin_return_address(0), __VA_ARGS__)

// Gives the name for the report line, and an empty string when the link cannot be read.
static const char* fdPath(int fd, char* buf, size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, buf, size - 1);
    buf[n > 0 ? n : 0] = '\0';
    return buf;
}

// Holds a return, so it leaves the wrapper it stands in and fits only functions that report
// failure as -1. It comes before the real call, which is then not made at all: a failed write
// leaves the file untouched.
#define FD_FAULT(kind, fd, call)                                                                                      \
    do {                                                                                                              \
        if (fdUnder(fd)) {                                                                                            \
            char p_[PATH_MAX];                                                                                        \
            if (fault(kind, 1, call, fdPath(fd, p_, sizeof p_)))                                                      \
                return -1;                                                                                            \
        }                                                                                                             \
    } while (0)

// O_RDONLY is 0 and cannot be tested as a bit, so reading is what remains when none of these is
// set. O_RDONLY with O_CREAT counts as a write, since it may add a file to the folder.
static int writes(int flags)
{
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0;
}

// One open counts for one kind only: O_RDWR goes to open_write and not to open_read as well.
#define OPEN_FAULT(dirfd, path, flags, call)                                                                          \
    do {                                                                                                              \
        if (pathUnder(dirfd, path) && fault(writes(flags) ? kOpenWrite : kOpenRead, 1, call, path))                   \
            return -1;                                                                                                \
    } while (0)

// write and writev share one count, so write, writev, write are calls 1, 2 and 3. A writev is one
// call, however many buffers it carries.
ssize_t write(int fd, const void* buf, size_t n)
{
    FD_FAULT(kWrite, fd, "write");
    return get_write()(fd, buf, n);
}

ssize_t writev(int fd, const struct iovec* iov, int count)
{
    FD_FAULT(kWrite, fd, "writev");
    return get_writev()(fd, iov, count);
}

// Writes at a given offset have a count apart from plain writes, shared by the four pwrite forms.
ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset)
{
    FD_FAULT(kPwrite, fd, "pwrite");
    return get_pwrite()(fd, buf, n, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t offset)
{
    FD_FAULT(kPwrite, fd, "pwrite64");
    return get_pwrite64()(fd, buf, n, offset);
}

ssize_t pwritev(int fd, const struct iovec* iov, int count, off_t offset)
{
    FD_FAULT(kPwrite, fd, "pwritev");
    return get_pwritev()(fd, iov, count, offset);
}

ssize_t pwritev64(int fd, const struct iovec* iov, int count, off64_t offset)
{
    FD_FAULT(kPwrite, fd, "pwritev64");
    return get_pwritev64()(fd, iov, count, offset);
}

// Shares its count with fdatasync. When the fault fires, the real sync is skipped too.
int fsync(int fd)
{
    FD_FAULT(kFsync, fd, "fsync");
    return get_fsync()(fd);
}

int fdatasync(int fd)
{
    FD_FAULT(kFsync, fd, "fdatasync");
    return get_fdatasync()(fd);
}

int rename(const char* from, const char* to)
{
    // Either end under the folder is enough, and with both there it is still one call. The report
    // names the target; on a fault the file keeps its old name.
    if (fault(kRename, pathUnder(AT_FDCWD, from) || pathUnder(AT_FDCWD, to), "rename", to))
        return -1;
    return get_rename()(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    if (fault(kRename, pathUnder(fromDir, from) || pathUnder(toDir, to), "renameat", to))
        return -1;
    return get_renameat()(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    if (fault(kRename, pathUnder(fromDir, from) || pathUnder(toDir, to), "renameat2", to))
        return -1;
    return get_renameat2()(fromDir, from, toDir, to, flags);
}

// Giving a file its name by a hard link is a rename as far as the disk goes.
int link(const char* from, const char* to)
{
    if (fault(kRename, pathUnder(AT_FDCWD, from) || pathUnder(AT_FDCWD, to), "link", to))
        return -1;
    return get_link()(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    // A file opened with O_TMPFILE can get its name through a /proc/self/fd path, which lies
    // outside the folder; the test of the target still counts it.
    if (fault(kRename, pathUnder(fromDir, from) || pathUnder(toDir, to), "linkat", to))
        return -1;
    return get_linkat()(fromDir, from, toDir, to, flags);
}

ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t n, unsigned flags)
{
    // Only the output decides: copying out of the folder to another place is not counted.
    FD_FAULT(kCopy, out, "copy_file_range");
    return get_copy_file_range()(in, inOffset, out, outOffset, n, flags);
}

static mode_t modeOf(int flags, va_list args)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(args, int) : 0;
}

// The mode is fetched and the argument list closed before OPEN_FAULT, because the macro may
// return. The real open gets a mode in every case and ignores it when the flags do not create a
// file.
int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    OPEN_FAULT(AT_FDCWD, path, flags, "open");
    return get_open()(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    OPEN_FAULT(AT_FDCWD, path, flags, "open64");
    return get_open64()(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    OPEN_FAULT(dirfd, path, flags, "openat");
    return get_openat()(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    OPEN_FAULT(dirfd, path, flags, "openat64");
    return get_openat64()(dirfd, path, flags, mode);
}

// Reported as plain "open" and counted with it. It goes on to the real __open_2 and not to open,
// which keeps the C library's own check for O_CREAT without a mode.
int __open_2(const char* path, int flags)
{
    OPEN_FAULT(AT_FDCWD, path, flags, "open");
    return get___open_2()(path, flags);
}

int __open64_2(const char* path, int flags)
{
    OPEN_FAULT(AT_FDCWD, path, flags, "open64");
    return get___open64_2()(path, flags);
}

int __openat_2(int dirfd, const char* path, int flags)
{
    OPEN_FAULT(dirfd, path, flags, "openat");
    return get___openat_2()(dirfd, path, flags);
}

int __openat64_2(int dirfd, const char* path, int flags)
{
    OPEN_FAULT(dirfd, path, flags, "openat64");
    return get___openat64_2()(dirfd, path, flags);
}

int creat(const char* path, mode_t mode)
{
    // creat has no flags argument, so its fixed meaning is spelled out here and lands in
    // open_write.
    OPEN_FAULT(AT_FDCWD, path, O_CREAT | O_WRONLY, "creat");
    return get_creat()(path, mode);
}

int creat64(const char* path, mode_t mode)
{
    OPEN_FAULT(AT_FDCWD, path, O_CREAT | O_WRONLY, "creat64");
    return get_creat64()(path, mode);
}

// The C library opens a temporary file inside, out of the preload's reach.
int mkostemp(char* pattern, int flags)
{
    // The test comes before the name is made, so the report shows the pattern with its X's still
    // in place.
    OPEN_FAULT(AT_FDCWD, pattern, O_CREAT | O_RDWR, "mkostemp");
    return get_mkostemp()(pattern, flags);
}

int mkstemp(char* pattern)
{
    OPEN_FAULT(AT_FDCWD, pattern, O_CREAT | O_RDWR, "mkstemp");
    return get_mkstemp()(pattern);
}

// The truncate kind takes in every wrapped call that sets a file's size or reserves room for it:
// this one, truncate and the fallocate forms.
int ftruncate(int fd, off_t size)
{
    FD_FAULT(kTruncate, fd, "ftruncate");
    return get_ftruncate()(fd, size);
}

int ftruncate64(int fd, off64_t size)
{
    FD_FAULT(kTruncate, fd, "ftruncate64");
    return get_ftruncate64()(fd, size);
}

int truncate(const char* path, off_t size)
{
    if (fault(kTruncate, pathUnder(AT_FDCWD, path), "truncate", path))
        return -1;
    return get_truncate()(path, size);
}

int fallocate(int fd, int mode, off_t offset, off_t size)
{
    FD_FAULT(kTruncate, fd, "fallocate");
    return get_fallocate()(fd, mode, offset, size);
}

int fallocate64(int fd, int mode, off64_t offset, off64_t size)
{
    FD_FAULT(kTruncate, fd, "fallocate64");
    return get_fallocate64()(fd, mode, offset, size);
}

// These give the error as their value.
int posix_fallocate(int fd, off_t offset, off_t size)
{
    // FD_FAULT would return -1, which is no error number; here the caller needs faultErrno itself
    // as the result.
    if (fdUnder(fd)) {
        char p[PATH_MAX];
        if (fault(kTruncate, 1, "posix_fallocate", fdPath(fd, p, sizeof p)))
            return faultErrno;
    }
    return get_posix_fallocate()(fd, offset, size);
}

int posix_fallocate64(int fd, off64_t offset, off64_t size)
{
    if (fdUnder(fd)) {
        char p[PATH_MAX];
        if (fault(kTruncate, 1, "posix_fallocate64", fdPath(fd, p, sizeof p)))
            return faultErrno;
    }
    return get_posix_fallocate64()(fd, offset, size);
}
