#include "platform/copy_files.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstring>
#include <cwctype>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/stat_posix.h"

namespace arvento::platform {

namespace {
// Files up to this size are read in one go by the kernel's own read-ahead.
constexpr off_t kSequentialAdviceFrom = 128 * 1024;
} // namespace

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
    // Read-ahead already covers a small file; the advice is one more call per file.
    if (st.st_size > kSequentialAdviceFrom)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    fd_ = fd;
    size_ = static_cast<std::int64_t>(st.st_size);
    return true;
}

std::int64_t SourceFile::sizeNow() const
{
    struct stat st {};
    if (fd_ < 0 || ::fstat(static_cast<int>(fd_), &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_size);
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

BackupLook lookAtBackup(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {errno == ENOENT ? BackupTarget::Missing : BackupTarget::Blocked, {}};
    const FileInfo info = regularFileInfo(st);
    if (!S_ISREG(st.st_mode) || isReadOnlyMode(st.st_mode))
        return {BackupTarget::Blocked, info};
    // A copy that may not be written although its mode allows it (immutable,
    // or not the user's to write) cannot be replaced either. Asked here, so
    // it is skipped like a read-only copy instead of failing at the rename
    // after the whole file was written.
    if (::access(path.c_str(), W_OK) != 0 && errno != ENOENT)
        return {BackupTarget::Blocked, info};
    return {BackupTarget::Replaceable, info};
}

NewCopy::~NewCopy()
{
    discard();
}

bool NewCopy::create(const std::string& directory)
{
    discard();
    error_ = 0;
    lost_ = false;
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

bool NewCopy::openInPlace(const std::string& target)
{
    discard();
    error_ = 0;
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return false;
    }
    fd_ = fd;
    inPlace_ = true;
    return true;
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

namespace {

// Both times given as numbers: some drives (exfat-fuse) take a time change that
// leaves the access time alone ("omit") and then drop the last-write time too.
// The access time is the one the file has.
bool setTimes(int dirFd, const char* name, int fd, std::int64_t utcSeconds)
{
    struct stat st {};
    const int statResult = fd >= 0 ? ::fstat(fd, &st) : ::fstatat(dirFd, name, &st, 0);
    if (statResult != 0)
        return false;
    timespec times[2];
    times[0] = st.st_atim;
    times[1].tv_sec = static_cast<time_t>(utcSeconds);
    times[1].tv_nsec = 0;
    return fd >= 0 ? ::futimens(fd, times) == 0 : ::utimensat(dirFd, name, times, 0) == 0;
}

} // namespace

bool NewCopy::setAge(FileAge age)
{
    if (age == kNoFile)
        return false;
    if (!setTimes(-1, nullptr, static_cast<int>(fd_), utcFromAge(age, currentUtcOffset()))) {
        error_ = errno;
        return false;
    }
    age_ = age;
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
    if (inPlace_) {
        inPlace_ = false;
        return true;
    }
    // A target in the temporary file's own directory is named relative to it,
    // which spares walking its whole path again (twice, with the check of its
    // time). One whose path is too long for the system keeps being refused:
    // nothing else could reach the copy by its path.
    const std::string_view base(tempPath_.data(), tempPath_.size() - tempName_.size());
    int targetDir = AT_FDCWD;
    const char* targetName = target.c_str();
    if (target.size() < PATH_MAX && target.size() > base.size() && target.starts_with(base)
        && target.find('/', base.size()) == std::string::npos) {
        targetDir = dirFd_;
        targetName = target.c_str() + base.size();
    }
    if (::renameat(dirFd_, tempName_.c_str(), targetDir, targetName) != 0) {
        error_ = errno;
        // A drive that hides an open file which is deleted (FUSE drives, when
        // the backup folder is deleted during the copy) fails the rename as if
        // the copy's name were refused; the temporary file being gone tells
        // the two apart.
        struct stat own {};
        if (::fstatat(dirFd_, tempName_.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0)
            lost_ = true;
        discard();
        return false;
    }
    tempPath_.clear();
    tempName_.clear();
    // Some drives (fusefat) give a file the time of its rename. Set again,
    // the copy still carries its source's age; a failure is left for a later
    // run to find, as any failure to set the time.
    if (age_ != kNoFile) {
        struct stat st {};
        if (::fstatat(targetDir, targetName, &st, 0) == 0
            && ageFromUtc(st.st_mtim.tv_sec, currentUtcOffset()) != age_)
            setTimes(targetDir, targetName, -1, utcFromAge(age_, currentUtcOffset()));
    }
    ::close(dirFd_);
    dirFd_ = -1;
    return true;
}

void NewCopy::discard()
{
    if (fd_ >= 0)
        ::close(static_cast<int>(fd_));
    fd_ = -1;
    inPlace_ = false;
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

bool isPermissionRefusal(int error)
{
    return error == EACCES || error == EPERM;
}

bool isEntryRefusal(int error, const std::string& directory)
{
    switch (error) {
    case EINVAL: // characters the drive refuses (ntfs-3g with windows_names)
    case ENOENT: // the same on exFAT
    case EPERM: // the same on FAT; or permissions, as EACCES
    case EACCES:
    case ENAMETOOLONG:
    case EILSEQ: // a name not in the drive's character set
    case EEXIST: // a name the drive takes for another entry's
    case EISDIR:
    case ENOTEMPTY:
    case EFBIG: // larger than the drive can hold (FAT32: 4 GiB)
    case EMFILE: // the process's own limits, not the drive's
    case ENFILE:
        return directoryExists(directory.empty() ? std::string(".") : directory);
    default:
        return false;
    }
}

namespace {

// A probe file under a fresh name of ours in the directory; -1 when none can be made.
int makeProbe(int dirFd, std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = copyTemporaryName();
        const int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace

bool acceptsNewEntries(const std::string& directory)
{
    const int dirFd = ::open(directory.empty() ? "." : directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    std::string name;
    const int fd = makeProbe(dirFd, name);
    if (fd >= 0) {
        ::close(fd);
        ::unlinkat(dirFd, name.c_str(), 0);
    }
    ::close(dirFd);
    return fd >= 0;
}

std::optional<bool> ignoresLetterCase(const std::string& directory)
{
    const int dirFd = ::open(directory.empty() ? "." : directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return std::nullopt;
    std::string name;
    const int fd = makeProbe(dirFd, name);
    if (fd < 0) {
        ::close(dirFd);
        return std::nullopt;
    }
    ::close(fd);
    // Our names hold letters ("arvento" at least); each one in the other case.
    std::string other = name;
    for (char& c : other) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    struct stat st {};
    const bool found = ::fstatat(dirFd, other.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    ::unlinkat(dirFd, name.c_str(), 0);
    ::close(dirFd);
    return found;
}

std::string foldLetterCase(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    // Letters beyond ASCII by the C library's UTF-8 table (made once, never changed).
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
            ++i;
            continue;
        }
        // One UTF-8 sequence; bytes that are not one are kept as they are.
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        char32_t code = length == 4 ? c & 0x07 : length == 3 ? c & 0x0F : c & 0x1F;
        bool valid = length > 1 && i + static_cast<std::size_t>(length) <= name.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto b = static_cast<unsigned char>(name[i + static_cast<std::size_t>(k)]);
            valid = (b & 0xC0) == 0x80;
            code = (code << 6) | (b & 0x3F);
        }
        if (!valid || !utf8) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        const auto upper = static_cast<char32_t>(::towupper_l(static_cast<wint_t>(code), utf8));
        if (upper < 0x80) {
            out += static_cast<char>(upper);
        } else if (upper < 0x800) {
            out += static_cast<char>(0xC0 | (upper >> 6));
            out += static_cast<char>(0x80 | (upper & 0x3F));
        } else if (upper < 0x10000) {
            out += static_cast<char>(0xE0 | (upper >> 12));
            out += static_cast<char>(0x80 | ((upper >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (upper & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (upper >> 18));
            out += static_cast<char>(0x80 | ((upper >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((upper >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (upper & 0x3F));
        }
        i += static_cast<std::size_t>(length);
    }
    return out;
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
