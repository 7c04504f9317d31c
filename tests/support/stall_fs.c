/* A pass-through FUSE file system whose operations a test can hold on demand,
 * to stand in for a drive or share that stops answering for a while.
 *
 *   stall_fs BACKING MOUNTPOINT CONTROL [-f] [-o nosize] [-o other FUSE options]
 *
 * Everything under MOUNTPOINT is BACKING. CONTROL is a directory outside the
 * mount through which the test steers it, by plain files:
 *
 *   hold-OP               while it exists, every OP blocks (OP is the operation:
 *                         write, read, open, create, readdir, mkdir, rename,
 *                         unlink, rmdir, utimens, chmod, chown, truncate, statfs,
 *                         flush, fsync, release, access, readlink, symlink,
 *                         link); hold-lookup holds getattr, which is every
 *                         lookup of a name
 *   held                  written while an operation is held, one line per
 *                         held operation: its name, a blank and its path; it
 *                         goes once nothing is held, so a test can wait on it
 *                         instead of sleeping
 *   stall-write-once-ms   holding N: the next write waits N milliseconds (and
 *                         shows in held meanwhile); the file is consumed
 *   no-size               while it exists (or always with -o nosize), statfs
 *                         reports 0 blocks in all and 0 free, like a share
 *                         that gives no size
 *
 * The control files are polled every 10 ms. The file system runs
 * multithreaded, so a held write does not hold lookups or reads elsewhere.
 * Without -f it goes to the background once mounted; fusermount3 -u ends it.
 */
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <pthread.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static int backing_fd = -1;
static int control_fd = -1;
static int always_nosize = 0;

/* --- the control directory ------------------------------------------------- */

/* The operations held now, so that held always lists all of them. */
struct held_op {
    const char* op;
    const char* path;
    struct held_op* next;
};
static struct held_op* held_list = NULL;
static pthread_mutex_t held_mutex = PTHREAD_MUTEX_INITIALIZER;

static int control_exists(const char* name)
{
    return faccessat(control_fd, name, F_OK, AT_SYMLINK_NOFOLLOW) == 0;
}

/* Replaces held whole (written aside, then renamed), so a reader never sees
 * half a line. Called with held_mutex locked. */
static void write_held_file(void)
{
    if (held_list == NULL) {
        unlinkat(control_fd, "held", 0);
        return;
    }
    int fd = openat(control_fd, ".held.tmp", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    FILE* f = fdopen(fd, "w");
    if (f == NULL) {
        close(fd);
        return;
    }
    for (struct held_op* h = held_list; h != NULL; h = h->next)
        fprintf(f, "%s %s\n", h->op, h->path);
    if (fclose(f) == 0)
        renameat(control_fd, ".held.tmp", control_fd, "held");
}

static void held_enter(struct held_op* h, const char* op, const char* path)
{
    h->op = op;
    h->path = path;
    pthread_mutex_lock(&held_mutex);
    h->next = held_list;
    held_list = h;
    write_held_file();
    pthread_mutex_unlock(&held_mutex);
}

static void held_leave(struct held_op* h)
{
    pthread_mutex_lock(&held_mutex);
    for (struct held_op** p = &held_list; *p != NULL; p = &(*p)->next) {
        if (*p == h) {
            *p = h->next;
            break;
        }
    }
    write_held_file();
    pthread_mutex_unlock(&held_mutex);
}

static void sleep_ms(long ms)
{
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

/* Blocks while hold-OP (or the alias's file) exists. */
static void hold_point(const char* op, const char* alias, const char* path)
{
    char flag[64], alias_flag[64];
    snprintf(flag, sizeof flag, "hold-%s", op);
    snprintf(alias_flag, sizeof alias_flag, "hold-%s", alias ? alias : op);
    if (!control_exists(flag) && !control_exists(alias_flag))
        return;
    struct held_op h;
    held_enter(&h, op, path);
    while (control_exists(flag) || control_exists(alias_flag))
        sleep_ms(10);
    held_leave(&h);
}

/* The one-time stall of a write; whoever removes the file first takes it. */
static void stall_once(const char* path)
{
    char text[32];
    int fd = openat(control_fd, "stall-write-once-ms", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0 || unlinkat(control_fd, "stall-write-once-ms", 0) != 0)
        return;
    text[n] = '\0';
    long ms = strtol(text, NULL, 10);
    if (ms <= 0)
        return;
    struct held_op h;
    held_enter(&h, "write", path);
    sleep_ms(ms);
    held_leave(&h);
}

/* --- paths ----------------------------------------------------------------- */

/* FUSE paths are absolute inside the mount; the backing side works relative
 * to the open backing directory, so nothing depends on the process's cwd. */
static const char* rel(const char* path)
{
    while (*path == '/')
        path++;
    return *path ? path : ".";
}

/* --- operations ------------------------------------------------------------ */

static void* sf_init(struct fuse_conn_info* conn, struct fuse_config* cfg)
{
    (void)conn;
    /* No caching of names or attributes: every lookup reaches us, so holding
     * lookups holds them all and the backing directory is always the truth. */
    cfg->entry_timeout = 0;
    cfg->attr_timeout = 0;
    cfg->negative_timeout = 0;
    cfg->use_ino = 1;
    cfg->nullpath_ok = 0;
    return NULL;
}

static int sf_getattr(const char* path, struct stat* st, struct fuse_file_info* fi)
{
    hold_point("getattr", "lookup", path);
    int r = fi ? fstat((int)fi->fh, st) : fstatat(backing_fd, rel(path), st, AT_SYMLINK_NOFOLLOW);
    return r == 0 ? 0 : -errno;
}

static int sf_access(const char* path, int mask)
{
    hold_point("access", NULL, path);
    return faccessat(backing_fd, rel(path), mask, 0) == 0 ? 0 : -errno;
}

static int sf_readlink(const char* path, char* buf, size_t size)
{
    hold_point("readlink", NULL, path);
    if (size == 0)
        return -EINVAL;
    ssize_t n = readlinkat(backing_fd, rel(path), buf, size - 1);
    if (n < 0)
        return -errno;
    buf[n] = '\0';
    return 0;
}

static int sf_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* fi,
                      enum fuse_readdir_flags flags)
{
    (void)offset;
    (void)fi;
    (void)flags;
    hold_point("readdir", NULL, path);
    int fd = openat(backing_fd, rel(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    DIR* d = fdopendir(fd);
    if (d == NULL) {
        int e = errno;
        close(fd);
        return -e;
    }
    /* The whole directory in one go (offset 0): libfuse keeps the listing. */
    struct dirent* e;
    errno = 0;
    while ((e = readdir(d)) != NULL) {
        struct stat st;
        memset(&st, 0, sizeof st);
        st.st_ino = e->d_ino;
        st.st_mode = (mode_t)DTTOIF(e->d_type);
        if (fill(buf, e->d_name, &st, 0, 0) != 0)
            break;
        errno = 0;
    }
    int err = errno;
    closedir(d);
    return err ? -err : 0;
}

static int sf_mkdir(const char* path, mode_t mode)
{
    hold_point("mkdir", NULL, path);
    return mkdirat(backing_fd, rel(path), mode) == 0 ? 0 : -errno;
}

static int sf_unlink(const char* path)
{
    hold_point("unlink", NULL, path);
    return unlinkat(backing_fd, rel(path), 0) == 0 ? 0 : -errno;
}

static int sf_rmdir(const char* path)
{
    hold_point("rmdir", NULL, path);
    return unlinkat(backing_fd, rel(path), AT_REMOVEDIR) == 0 ? 0 : -errno;
}

static int sf_symlink(const char* target, const char* path)
{
    hold_point("symlink", NULL, path);
    return symlinkat(target, backing_fd, rel(path)) == 0 ? 0 : -errno;
}

static int sf_link(const char* from, const char* to)
{
    hold_point("link", NULL, to);
    return linkat(backing_fd, rel(from), backing_fd, rel(to), 0) == 0 ? 0 : -errno;
}

static int sf_rename(const char* from, const char* to, unsigned int flags)
{
    hold_point("rename", NULL, from);
    return renameat2(backing_fd, rel(from), backing_fd, rel(to), flags) == 0 ? 0 : -errno;
}

static int sf_chmod(const char* path, mode_t mode, struct fuse_file_info* fi)
{
    hold_point("chmod", NULL, path);
    int r = fi ? fchmod((int)fi->fh, mode) : fchmodat(backing_fd, rel(path), mode, 0);
    return r == 0 ? 0 : -errno;
}

static int sf_chown(const char* path, uid_t uid, gid_t gid, struct fuse_file_info* fi)
{
    hold_point("chown", NULL, path);
    int r = fi ? fchown((int)fi->fh, uid, gid) : fchownat(backing_fd, rel(path), uid, gid, AT_SYMLINK_NOFOLLOW);
    return r == 0 ? 0 : -errno;
}

static int sf_truncate(const char* path, off_t size, struct fuse_file_info* fi)
{
    hold_point("truncate", NULL, path);
    if (fi)
        return ftruncate((int)fi->fh, size) == 0 ? 0 : -errno;
    int fd = openat(backing_fd, rel(path), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    int r = ftruncate(fd, size) == 0 ? 0 : -errno;
    close(fd);
    return r;
}

static int sf_utimens(const char* path, const struct timespec tv[2], struct fuse_file_info* fi)
{
    hold_point("utimens", NULL, path);
    int r = fi ? futimens((int)fi->fh, tv) : utimensat(backing_fd, rel(path), tv, AT_SYMLINK_NOFOLLOW);
    return r == 0 ? 0 : -errno;
}

static int sf_create(const char* path, mode_t mode, struct fuse_file_info* fi)
{
    hold_point("create", NULL, path);
    int fd = openat(backing_fd, rel(path), fi->flags | O_CLOEXEC, mode);
    if (fd < 0)
        return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int sf_open(const char* path, struct fuse_file_info* fi)
{
    hold_point("open", NULL, path);
    int fd = openat(backing_fd, rel(path), fi->flags | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int sf_read(const char* path, char* buf, size_t size, off_t offset, struct fuse_file_info* fi)
{
    hold_point("read", NULL, path);
    ssize_t n = pread((int)fi->fh, buf, size, offset);
    return n >= 0 ? (int)n : -errno;
}

static int sf_write(const char* path, const char* buf, size_t size, off_t offset, struct fuse_file_info* fi)
{
    hold_point("write", NULL, path);
    stall_once(path);
    ssize_t n = pwrite((int)fi->fh, buf, size, offset);
    return n >= 0 ? (int)n : -errno;
}

static int sf_statfs(const char* path, struct statvfs* st)
{
    hold_point("statfs", NULL, path);
    if (fstatvfs(backing_fd, st) != 0)
        return -errno;
    if (always_nosize || control_exists("no-size")) {
        st->f_blocks = 0;
        st->f_bfree = 0;
        st->f_bavail = 0;
    }
    return 0;
}

static int sf_flush(const char* path, struct fuse_file_info* fi)
{
    hold_point("flush", NULL, path);
    /* A close of a duplicate reports what closing the file would, without
     * closing the descriptor the other handles still use. */
    int fd = dup((int)fi->fh);
    if (fd < 0)
        return -errno;
    return close(fd) == 0 ? 0 : -errno;
}

static int sf_release(const char* path, struct fuse_file_info* fi)
{
    hold_point("release", NULL, path);
    close((int)fi->fh);
    return 0;
}

static int sf_fsync(const char* path, int datasync, struct fuse_file_info* fi)
{
    hold_point("fsync", NULL, path);
    int r = datasync ? fdatasync((int)fi->fh) : fsync((int)fi->fh);
    return r == 0 ? 0 : -errno;
}

static int sf_fsyncdir(const char* path, int datasync, struct fuse_file_info* fi)
{
    (void)datasync;
    (void)fi;
    hold_point("fsync", NULL, path);
    int fd = openat(backing_fd, rel(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    int r = fsync(fd) == 0 ? 0 : -errno;
    close(fd);
    return r;
}

static const struct fuse_operations stall_ops = {
    .init = sf_init,
    .getattr = sf_getattr,
    .access = sf_access,
    .readlink = sf_readlink,
    .readdir = sf_readdir,
    .mkdir = sf_mkdir,
    .unlink = sf_unlink,
    .rmdir = sf_rmdir,
    .symlink = sf_symlink,
    .link = sf_link,
    .rename = sf_rename,
    .chmod = sf_chmod,
    .chown = sf_chown,
    .truncate = sf_truncate,
    .utimens = sf_utimens,
    .create = sf_create,
    .open = sf_open,
    .read = sf_read,
    .write = sf_write,
    .statfs = sf_statfs,
    .flush = sf_flush,
    .release = sf_release,
    .fsync = sf_fsync,
    .fsyncdir = sf_fsyncdir,
};

/* --- arguments ------------------------------------------------------------- */

struct args {
    const char* backing;
    const char* control;
    int positional;
};

enum { KEY_NOSIZE };

static const struct fuse_opt stall_opts[] = {
    FUSE_OPT_KEY("nosize", KEY_NOSIZE),
    FUSE_OPT_END,
};

/* The first and third plain arguments are ours; the second, the mount point,
 * stays for FUSE. */
static int take_arg(void* data, const char* arg, int key, struct fuse_args* outargs)
{
    (void)outargs;
    struct args* a = data;
    if (key == KEY_NOSIZE) {
        always_nosize = 1;
        return 0;
    }
    if (key != FUSE_OPT_KEY_NONOPT)
        return 1;
    switch (a->positional++) {
    case 0:
        a->backing = arg;
        return 0;
    case 1:
        return 1;
    case 2:
        a->control = arg;
        return 0;
    default:
        fprintf(stderr, "stall_fs: unexpected argument %s\n", arg);
        return -1;
    }
}

int main(int argc, char* argv[])
{
    struct fuse_args args = FUSE_ARGS_INIT(argc, argv);
    struct args a = {NULL, NULL, 0};
    if (fuse_opt_parse(&args, &a, stall_opts, take_arg) != 0)
        return 2;
    if (a.backing == NULL || a.control == NULL) {
        fprintf(stderr, "usage: stall_fs BACKING MOUNTPOINT CONTROL [-f] [-o nosize] [-o FUSE options]\n");
        return 2;
    }
    /* Opened before FUSE goes to the background (and changes to /), so
     * relative names keep meaning what they meant here. */
    backing_fd = open(a.backing, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (backing_fd < 0) {
        fprintf(stderr, "stall_fs: %s: %s\n", a.backing, strerror(errno));
        return 1;
    }
    control_fd = open(a.control, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (control_fd < 0) {
        fprintf(stderr, "stall_fs: %s: %s\n", a.control, strerror(errno));
        return 1;
    }
    /* Files keep the modes the callers ask for; the backing side applies its
     * own umask otherwise. */
    umask(0);
    int r = fuse_main(args.argc, args.argv, &stall_ops, NULL);
    fuse_opt_free_args(&args);
    return r;
}
