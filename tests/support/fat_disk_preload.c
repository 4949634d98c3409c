// A FAT disk under every folder of the process, once switched on: a new file, folder or link whose name FAT refuses
// (one of ? * : < > | " \ in it, or a blank at its end) is refused as Linux's FAT driver refuses it, with EINVAL.
// Loaded with LD_PRELOAD; a test switches it with zeltest_fat_disk() (through zeltest::FatDisk). Off, every call goes
// straight through.
#undef _FORTIFY_SOURCE
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static atomic_int fat;

__attribute__((visibility("default"))) void zeltest_fat_disk(int on)
{
    atomic_store(&fat, on);
}

// True, errno set, when the disk refuses the name of path.
static int refused(const char *path)
{
    if (!atomic_load(&fat) || !path)
        return 0;
    const char *slash = strrchr(path, '/');
    const char *name = slash ? slash + 1 : path;
    const size_t length = strlen(name);
    if (strpbrk(name, "?*:<>|\"\\") == NULL && (length == 0 || name[length - 1] != ' '))
        return 0;
    errno = EINVAL;
    return 1;
}

#define NEXT(function) ((__typeof__(&function))dlsym(RTLD_NEXT, #function))

// The mode argument, when the flags say there is one.
#define MODE(flags, last) \
    mode_t mode = 0; \
    if ((flags) & (O_CREAT | O_TMPFILE)) { \
        va_list args; \
        va_start(args, last); \
        mode = va_arg(args, mode_t); \
        va_end(args); \
    }

int open(const char *path, int flags, ...)
{
    MODE(flags, flags)
    return (flags & O_CREAT) && refused(path) ? -1 : NEXT(open)(path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    MODE(flags, flags)
    return (flags & O_CREAT) && refused(path) ? -1 : NEXT(open64)(path, flags, mode);
}

int openat(int dir, const char *path, int flags, ...)
{
    MODE(flags, flags)
    return (flags & O_CREAT) && refused(path) ? -1 : NEXT(openat)(dir, path, flags, mode);
}

int openat64(int dir, const char *path, int flags, ...)
{
    MODE(flags, flags)
    return (flags & O_CREAT) && refused(path) ? -1 : NEXT(openat64)(dir, path, flags, mode);
}

int creat(const char *path, mode_t mode)
{
    return refused(path) ? -1 : NEXT(creat)(path, mode);
}

int creat64(const char *path, mode_t mode)
{
    return refused(path) ? -1 : NEXT(creat64)(path, mode);
}

FILE *fopen(const char *path, const char *how)
{
    return strpbrk(how, "wa") && refused(path) ? NULL : NEXT(fopen)(path, how);
}

FILE *fopen64(const char *path, const char *how)
{
    return strpbrk(how, "wa") && refused(path) ? NULL : NEXT(fopen64)(path, how);
}

int mkdir(const char *path, mode_t mode)
{
    return refused(path) ? -1 : NEXT(mkdir)(path, mode);
}

int mkdirat(int dir, const char *path, mode_t mode)
{
    return refused(path) ? -1 : NEXT(mkdirat)(dir, path, mode);
}

int rename(const char *from, const char *to)
{
    return refused(to) ? -1 : NEXT(rename)(from, to);
}

int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    return refused(to) ? -1 : NEXT(renameat)(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    return refused(to) ? -1 : NEXT(renameat2)(fromDir, from, toDir, to, flags);
}

int link(const char *from, const char *to)
{
    return refused(to) ? -1 : NEXT(link)(from, to);
}

int linkat(int fromDir, const char *from, int toDir, const char *to, int flags)
{
    return refused(to) ? -1 : NEXT(linkat)(fromDir, from, toDir, to, flags);
}

int symlink(const char *target, const char *path)
{
    return refused(path) ? -1 : NEXT(symlink)(target, path);
}

int symlinkat(const char *target, int dir, const char *path)
{
    return refused(path) ? -1 : NEXT(symlinkat)(target, dir, path);
}
