/* A full disk for tests, without a real one: every write into one folder fails
 * with ENOSPC, as on a disk with no space left. Loaded into a program with
 * LD_PRELOAD, or linked into a test, it takes the place of the system's write
 * calls; the folder is named by VELMORA_FULL_DISK (its canonical path). Unset,
 * every write goes through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static int intoFullFolder(int fd)
{
    const char *folder = getenv("VELMORA_FULL_DISK");
    if (!folder || !*folder)
        return 0;
    char link[64];
    char target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return 0;
    target[n] = '\0';
    const size_t length = strlen(folder);
    return strncmp(target, folder, length) == 0 && target[length] == '/';
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

ssize_t write(int fd, const void *data, size_t size)
{
    if (size > 0 && intoFullFolder(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return NEXT(write)(fd, data, size);
}

ssize_t pwrite(int fd, const void *data, size_t size, off_t offset)
{
    if (size > 0 && intoFullFolder(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return NEXT(pwrite)(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void *data, size_t size, off64_t offset)
{
    if (size > 0 && intoFullFolder(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return NEXT(pwrite64)(fd, data, size, offset);
}

ssize_t writev(int fd, const struct iovec *parts, int count)
{
    if (count > 0 && intoFullFolder(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return NEXT(writev)(fd, parts, count);
}

/* For a test that links this file: fills the disk of `folder`, or empties it with NULL. */
void velmora_fill_disk(const char *folder)
{
    if (folder)
        setenv("VELMORA_FULL_DISK", folder, 1);
    else
        unsetenv("VELMORA_FULL_DISK");
}
