#include "platform/copy_files.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace arvento::platform {

std::string osErrorText(int code)
{
    char buffer[256];
    // GNU strerror_r returns the text, which need not be in the buffer.
    return ::strerror_r(code, buffer, sizeof buffer);
}

SourceFile::~SourceFile()
{
    close();
}

bool SourceFile::open(const std::string& path)
{
    close();
    error_ = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = errno;
        ::close(fd);
        return false;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    fd_ = fd;
    size_ = static_cast<std::int64_t>(st.st_size);
    return true;
}

std::int64_t SourceFile::read(void* buffer, std::size_t count)
{
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(fd_), buffer, count);
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            error_ = errno;
            return -1;
        }
    }
}

void SourceFile::close()
{
    if (fd_ >= 0)
        ::close(static_cast<int>(fd_));
    fd_ = -1;
    size_ = 0;
}

BackupTarget backupTarget(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? BackupTarget::Missing : BackupTarget::Blocked;
    if (!S_ISREG(st.st_mode) || isReadOnlyMode(st.st_mode))
        return BackupTarget::Blocked;
    // A copy that may not be written although its mode allows it (immutable,
    // or not the user's to write) cannot be replaced either. Asked here, so
    // it is skipped like a read-only copy instead of failing at the rename
    // after the whole file was written.
    if (::access(path.c_str(), W_OK) != 0 && errno != ENOENT)
        return BackupTarget::Blocked;
    return BackupTarget::Replaceable;
}

NewCopy::~NewCopy()
{
    discard();
}

bool NewCopy::create(const std::string& directory)
{
    discard();
    error_ = 0;
    // The file is made and renamed relative to its directory, so its name
    // costs no room in a path: a backup path that fits the platform's limit
    // also gets its copy when the temporary name is longer than its own.
    // (O_PATH: only the right to search the directory is needed, not to read it.)
    const int dirFd = ::open(directory.empty() ? "." : directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        error_ = errno;
        return false;
    }
    std::string base = directory;
    if (!base.empty() && base.back() != '/')
        base += '/';
    // A clash with a name in use only means another draw.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = copyTemporaryName();
        // 0666 less the umask (or the directory's default ACL): the mode of any new file.
        const int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            dirFd_ = dirFd;
            tempPath_ = base + name;
            tempName_ = std::move(name);
            return true;
        }
        if (errno != EEXIST) {
            error_ = errno;
            ::close(dirFd);
            return false;
        }
    }
    error_ = EEXIST;
    ::close(dirFd);
    return false;
}

bool NewCopy::write(const void* data, std::size_t count)
{
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t n = ::write(static_cast<int>(fd_), p, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error_ = errno;
            return false;
        }
        if (n == 0) {
            error_ = ENOSPC;
            return false;
        }
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool NewCopy::setAge(FileAge age)
{
    if (age == kNoFile)
        return false;
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT; // the last access stays
    times[1].tv_sec = static_cast<time_t>(utcFromAge(age, currentUtcOffset()));
    times[1].tv_nsec = 0;
    if (::futimens(static_cast<int>(fd_), times) != 0) {
        error_ = errno;
        return false;
    }
    return true;
}

bool NewCopy::takeAttributesOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    const int fd = static_cast<int>(fd_);
    // The owner only where allowed; the mode always.
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid())
        (void)::fchown(fd, st.st_uid, st.st_gid);
    if (::fchmod(fd, st.st_mode & 07777) != 0) {
        error_ = errno;
        return false;
    }
    return true;
}

bool NewCopy::flushAll()
{
    if (::fsync(static_cast<int>(fd_)) != 0) {
        error_ = errno;
        return false;
    }
    return true;
}

bool NewCopy::flushData()
{
    if (::fdatasync(static_cast<int>(fd_)) != 0) {
        error_ = errno;
        return false;
    }
    return true;
}

bool NewCopy::commit(const std::string& target)
{
    const int fd = static_cast<int>(fd_);
    fd_ = -1;
    // close() can be the first to report a failed write (network file systems).
    if (::close(fd) != 0 && errno != EINTR) {
        error_ = errno;
        discard();
        return false;
    }
    if (::renameat(dirFd_, tempName_.c_str(), AT_FDCWD, target.c_str()) != 0) {
        error_ = errno;
        discard();
        return false;
    }
    tempPath_.clear();
    tempName_.clear();
    ::close(dirFd_);
    dirFd_ = -1;
    return true;
}

void NewCopy::discard()
{
    if (fd_ >= 0)
        ::close(static_cast<int>(fd_));
    fd_ = -1;
    if (!tempName_.empty())
        ::unlinkat(dirFd_, tempName_.c_str(), 0);
    tempPath_.clear();
    tempName_.clear();
    if (dirFd_ >= 0)
        ::close(dirFd_);
    dirFd_ = -1;
}

void removeCopyLeftovers(const std::string& directory)
{
    DIR* dir = ::opendir(directory.c_str());
    if (!dir)
        return;
    const int fd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        if (!isCopyLeftoverName(e->d_name))
            continue;
        struct stat st {};
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(fd, e->d_name, 0);
    }
    ::closedir(dir);
}

int syncFileSystem(const std::string& directory)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

} // namespace arvento::platform
