// A preload library that makes one folder look like a FAT32 stick where no
// such file system can be mounted: every change of permission bits on a file
// under it is refused with EPERM, as the kernel's vfat and exfat do unless
// mounted "quiet", and statfs says vfat (MSDOS_SUPER_MAGIC) there.
//
// Environment: QEN_FAT_STICK_ROOT, the folder (required; nothing changes
// without it).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

static char root[PATH_MAX];
static size_t rootLength;

__attribute__((constructor)) static void setUp(void)
{
    const char* r = getenv("QEN_FAT_STICK_ROOT");
    if (r && realpath(r, root))
        rootLength = strlen(root);
}

static int under(const char* path)
{
    return rootLength && strncmp(path, root, rootLength) == 0 && (path[rootLength] == '/' || !path[rootLength]);
}

static int pathUnder(int dirfd, const char* path)
{
    char full[PATH_MAX];
    if (dirfd == AT_FDCWD && realpath(path, full))
        return under(full);
    char link[64];
    char base[PATH_MAX];
    if (dirfd == AT_FDCWD) {
        if (!getcwd(base, sizeof base))
            return 0;
    } else {
        snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        const ssize_t n = readlink(link, base, sizeof base - 1);
        if (n <= 0)
            return 0;
        base[n] = '\0';
    }
    if (path[0] == '/')
        return under(path);
    char joined[2 * PATH_MAX + 2];
    snprintf(joined, sizeof joined, "%s/%s", base, path);
    return under(joined);
}

static int fdUnder(int fd)
{
    char link[64];
    char target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return 0;
    target[n] = '\0';
    return under(target);
}

int fchmod(int fd, mode_t mode)
{
    if (fdUnder(fd)) {
        errno = EPERM;
        return -1;
    }
    int (*real)(int, mode_t) = (int (*)(int, mode_t))dlsym(RTLD_NEXT, "fchmod");
    return real(fd, mode);
}

int chmod(const char* path, mode_t mode)
{
    if (pathUnder(AT_FDCWD, path)) {
        errno = EPERM;
        return -1;
    }
    int (*real)(const char*, mode_t) = (int (*)(const char*, mode_t))dlsym(RTLD_NEXT, "chmod");
    return real(path, mode);
}

int fchmodat(int dirfd, const char* path, mode_t mode, int flags)
{
    if (pathUnder(dirfd, path)) {
        errno = EPERM;
        return -1;
    }
    int (*real)(int, const char*, mode_t, int) = (int (*)(int, const char*, mode_t, int))dlsym(RTLD_NEXT, "fchmodat");
    return real(dirfd, path, mode, flags);
}

int statfs(const char* path, struct statfs* out)
{
    int (*real)(const char*, struct statfs*) = (int (*)(const char*, struct statfs*))dlsym(RTLD_NEXT, "statfs");
    const int r = real(path, out);
    if (r == 0 && pathUnder(AT_FDCWD, path))
        out->f_type = 0x4d44; // MSDOS_SUPER_MAGIC
    return r;
}

int statfs64(const char* path, struct statfs64* out)
{
    int (*real)(const char*, struct statfs64*) = (int (*)(const char*, struct statfs64*))dlsym(RTLD_NEXT, "statfs64");
    const int r = real(path, out);
    if (r == 0 && pathUnder(AT_FDCWD, path))
        out->f_type = 0x4d44;
    return r;
}
