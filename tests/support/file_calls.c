/* The calls by which a program puts files in place (unlink, rename, link, fsync), seen from
 * inside a child process of the tests: each call on a file of one folder is written to a log
 * before it runs, and the process is killed before the Nth of them, as a power cut or a kill
 * would stop it there. Linked into the child program only, whose exported definitions take the
 * place of the C library's for the program and every library it loads.
 *
 * JXC_WATCH_FOLDER  the folder whose files count (absolute, without a trailing slash)
 * JXC_CALL_LOG      a file the calls are appended to, one a line: call, path and the second
 *                   path of a rename or link, apart by tabs
 * JXC_KILL_AT_CALL  N: the process kills itself before the Nth call (counted from 1) */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int armed;
static long killAt;
static long seen;
static int logFd = -1;
static char watched[PATH_MAX];

/* Starts counting: the set-up of the child before it (opening a set) is not counted. */
void jxc_arm_file_calls(void)
{
    const char *folder = getenv("JXC_WATCH_FOLDER");
    const char *kill = getenv("JXC_KILL_AT_CALL");
    const char *log = getenv("JXC_CALL_LOG");
    if (!folder)
        return;
    snprintf(watched, sizeof watched, "%s", folder);
    killAt = kill ? atol(kill) : 0;
    if (log)
        logFd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    armed = 1;
}

static void pathOfFd(int fd, char *out, size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, out, size - 1);
    out[n > 0 ? n : 0] = '\0';
}

/* `path` made absolute against the folder `dirFd` names (AT_FDCWD: the working folder). */
static void absolute(int dirFd, const char *path, char *out, size_t size)
{
    if (path[0] == '/') {
        snprintf(out, size, "%s", path);
        return;
    }
    char base[PATH_MAX];
    if (dirFd == AT_FDCWD) {
        if (!getcwd(base, sizeof base))
            base[0] = '\0';
    } else {
        pathOfFd(dirFd, base, sizeof base);
    }
    snprintf(out, size, "%s/%s", base, path);
}

static int inWatched(const char *path)
{
    const size_t n = strlen(watched);
    if (strncmp(path, watched, n) != 0)
        return 0;
    /* The folder itself, or a file right in it. */
    return path[n] == '\0' || (path[n] == '/' && !strchr(path + n + 1, '/'));
}

static void note(const char *call, const char *path, const char *other)
{
    if (!armed || (!inWatched(path) && !(other && inWatched(other))))
        return;
    ++seen;
    if (logFd >= 0) {
        char line[3 * PATH_MAX];
        const int n = snprintf(line, sizeof line, "%s\t%s%s%s\n", call, path, other ? "\t" : "",
                               other ? other : "");
        const size_t size = (size_t)(n < (int)sizeof line ? n : (int)sizeof line - 1);
        if (write(logFd, line, size) < 0) {
            /* a log that cannot be written shows as a missing line */
        }
    }
    if (killAt > 0 && seen == killAt)
        raise(SIGKILL);
}

#define REAL(name, type) ((type)dlsym(RTLD_NEXT, name))

int unlink(const char *path)
{
    char a[PATH_MAX];
    absolute(AT_FDCWD, path, a, sizeof a);
    note("unlink", a, NULL);
    return REAL("unlink", int (*)(const char *))(path);
}

int unlinkat(int dirFd, const char *path, int flags)
{
    char a[PATH_MAX];
    absolute(dirFd, path, a, sizeof a);
    note("unlink", a, NULL);
    return REAL("unlinkat", int (*)(int, const char *, int))(dirFd, path, flags);
}

int rename(const char *from, const char *to)
{
    char a[PATH_MAX];
    char b[PATH_MAX];
    absolute(AT_FDCWD, from, a, sizeof a);
    absolute(AT_FDCWD, to, b, sizeof b);
    note("rename", a, b);
    return REAL("rename", int (*)(const char *, const char *))(from, to);
}

int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    char a[PATH_MAX];
    char b[PATH_MAX];
    absolute(fromDir, from, a, sizeof a);
    absolute(toDir, to, b, sizeof b);
    note("rename", a, b);
    return REAL("renameat", int (*)(int, const char *, int, const char *))(fromDir, from, toDir,
                                                                          to);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    char a[PATH_MAX];
    char b[PATH_MAX];
    absolute(fromDir, from, a, sizeof a);
    absolute(toDir, to, b, sizeof b);
    note("rename", a, b);
    return REAL("renameat2", int (*)(int, const char *, int, const char *, unsigned int))(
        fromDir, from, toDir, to, flags);
}

int link(const char *from, const char *to)
{
    char a[PATH_MAX];
    char b[PATH_MAX];
    absolute(AT_FDCWD, from, a, sizeof a);
    absolute(AT_FDCWD, to, b, sizeof b);
    note("link", a, b);
    return REAL("link", int (*)(const char *, const char *))(from, to);
}

int linkat(int fromDir, const char *from, int toDir, const char *to, int flags)
{
    char a[PATH_MAX];
    char b[PATH_MAX];
    /* A file without a name is linked by its descriptor: named by what it is open as. */
    if (from[0] == '\0')
        pathOfFd(fromDir, a, sizeof a);
    else if (strncmp(from, "/proc/self/fd/", 14) == 0)
        pathOfFd(atoi(from + 14), a, sizeof a);
    else
        absolute(fromDir, from, a, sizeof a);
    absolute(toDir, to, b, sizeof b);
    note("link", a, b);
    return REAL("linkat", int (*)(int, const char *, int, const char *, int))(fromDir, from, toDir,
                                                                              to, flags);
}

int fsync(int fd)
{
    char a[PATH_MAX];
    pathOfFd(fd, a, sizeof a);
    note("fsync", a, NULL);
    return REAL("fsync", int (*)(int))(fd);
}

int fdatasync(int fd)
{
    char a[PATH_MAX];
    pathOfFd(fd, a, sizeof a);
    note("fsync", a, NULL);
    return REAL("fdatasync", int (*)(int))(fd);
}
