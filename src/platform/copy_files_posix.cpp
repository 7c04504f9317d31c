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

const int kLinkRefusal = ELOOP;

std::uint32_t copyModeFor(std::uint32_t sourceMode)
{
    return (sourceMode & 0777u) | 0600u;
}

std::uint32_t folderModeFor(std::uint32_t sourceMode)
{
    return (sourceMode & 0777u) | 0300u;
}

namespace {

SourcePermissions permissionsOf(const struct stat& st)
{
    return {static_cast<std::uint32_t>(st.st_mode & 07777), static_cast<std::int64_t>(st.st_uid),
            static_cast<std::int64_t>(st.st_gid)};
}

// Gives an entry being made its permissions: the bits always, the owner only
// when running as root (anyone else cannot give a file away). A drive that
// keeps no modes or owners refuses or ignores them; that is no failure.
void givePermissions(int fd, std::uint32_t mode, const SourcePermissions& source)
{
    if (::geteuid() == 0 && source.owner >= 0)
        (void)::fchown(fd, static_cast<uid_t>(source.owner), static_cast<gid_t>(source.group));
    (void)::fchmod(fd, static_cast<mode_t>(mode));
}

} // namespace

SourcePermissions directoryPermissions(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return permissionsOf(st);
}

std::string osErrorText(int code)
{
    char buffer[256];
    // GNU strerror_r returns the text, which need not be in the buffer.
    return ::strerror_r(code, buffer, sizeof buffer);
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
    permissions_ = permissionsOf(st);
    stamp_ = stampOf(st);
    return true;
}

std::int64_t SourceFile::sizeOfOpen() const
{
    struct stat st {};
    if (fd_ < 0 || ::fstat(static_cast<int>(fd_), &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::int64_t SourceFile::readSome(void* buffer, std::size_t count)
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

void SourceFile::closeHandle()
{
    if (fd_ >= 0)
        ::close(static_cast<int>(fd_));
    fd_ = -1;
}

void BackupFolder::close()
{
    if (fd_ >= 0)
        ::close(static_cast<int>(fd_));
    fd_ = -1;
    path_.clear();
}

namespace {

// O_PATH: only the right to search a folder is needed, not to read it.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// A folder just made: opened to be read so that it can be given its
// permissions (a descriptor of O_PATH cannot), never through a link.
int openMadeFolder(int parent, const char* name, const SourcePermissions& source)
{
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return ::openat(parent, name, kFolderFlags | O_NOFOLLOW);
    if (source.mode != 0)
        givePermissions(fd, folderModeFor(source.mode), source);
    return fd;
}

} // namespace

int BackupFolder::open(const std::string& path, const SourcePermissions* create)
{
    close();
    const char* at = path.empty() ? "." : path.c_str();
    int fd = ::open(at, kFolderFlags);
    if (fd < 0 && errno == ENOENT && create) {
        std::string failed;
        if (const int error = makeDirectories(path, failed); error != 0)
            return error;
        fd = ::open(at, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 && create->mode != 0)
            givePermissions(fd, folderModeFor(create->mode), *create);
        else if (fd < 0)
            fd = ::open(at, kFolderFlags);
    }
    if (fd < 0)
        return errno;
    fd_ = fd;
    path_ = path;
    return 0;
}

int BackupFolder::openBelow(const BackupFolder& parent, std::string_view name, const SourcePermissions* create)
{
    close();
    const std::string entry(name);
    const int dirFd = static_cast<int>(parent.fd_);
    // A folder whose path the system cannot take is not made: nothing else
    // (the status check, the user) could reach what is in it by its path.
    if (parent.path_.size() + 1 + entry.size() >= PATH_MAX)
        return ENAMETOOLONG;
    // One name at a time, each without following a link: no link anywhere
    // below the parent can lead the folder elsewhere.
    int fd = ::openat(dirFd, entry.c_str(), kFolderFlags | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT && create) {
        // Made private first, given its source's bits once it is ours.
        if (::mkdirat(dirFd, entry.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
        fd = openMadeFolder(dirFd, entry.c_str(), *create);
    }
    if (fd < 0) {
        const int error = errno;
        // O_PATH with O_NOFOLLOW would open a link itself; O_DIRECTORY then
        // refuses it as not a folder. Tell a link from a file in the way.
        struct stat st {};
        if (::fstatat(dirFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            return kLinkRefusal;
        return error;
    }
    fd_ = fd;
    path_ = parent.path_;
    if (!path_.empty() && path_.back() != '/')
        path_ += '/';
    path_ += entry;
    return 0;
}

namespace {

BackupTarget targetOf(const struct stat& st)
{
    if (S_ISLNK(st.st_mode))
        return BackupTarget::Link;
    if (!S_ISREG(st.st_mode) || isReadOnlyMode(st.st_mode))
        return BackupTarget::Blocked;
    return BackupTarget::Replaceable;
}

// A copy that may not be written although its mode allows it (immutable, or
// not the user's to write) cannot be replaced either. Asked before the copy
// is written, so it is skipped like a read-only copy instead of failing at the
// rename after the whole file was written. A drive mounted read-only says so
// here too: the copy is then written, and the drive's refusal ends the pass.
BackupTarget writableTarget(int access)
{
    return access == 0 || errno == ENOENT || errno == EROFS ? BackupTarget::Replaceable : BackupTarget::Blocked;
}

} // namespace

BackupLook lookAtBackup(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {errno == ENOENT ? BackupTarget::Missing : BackupTarget::Blocked, {}};
    const FileInfo info = regularFileInfo(st);
    const BackupTarget target = targetOf(st);
    if (target != BackupTarget::Replaceable)
        return {target, info};
    return {writableTarget(::access(path.c_str(), W_OK)), info};
}

FolderLook lookInFolder(const BackupFolder& folder, std::string_view name)
{
    const std::string entry(name);
    const int dirFd = static_cast<int>(folder.handle());
    struct stat st {};
    if (::fstatat(dirFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {errno == ENOENT ? BackupTarget::Missing : BackupTarget::Blocked, {}, 0};
    const FileInfo info = regularFileInfo(st);
    const auto mode = static_cast<std::uint32_t>(st.st_mode & 07777);
    const BackupTarget target = targetOf(st);
    if (target != BackupTarget::Replaceable)
        return {target, info, mode};
    // (Known to be a regular file, not a link, from the look above.)
    return {writableTarget(::faccessat(dirFd, entry.c_str(), W_OK, 0)), info, mode};
}

bool narrowMode(const BackupFolder& folder, std::string_view name, std::uint32_t mode)
{
    const std::string entry(name);
    const int fd = ::openat(static_cast<int>(folder.handle()), entry.c_str(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return true; // gone meanwhile: nothing to say about the drive
    struct stat st {};
    bool narrowed = true;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const auto wanted = static_cast<mode_t>(st.st_mode & 07777 & mode);
        narrowed = ::fchmod(fd, wanted) == 0 && ::fstat(fd, &st) == 0 && (st.st_mode & 07777) == wanted;
    }
    ::close(fd);
    return narrowed;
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
    // 0666 less the umask (or the directory's default ACL): the mode of any new file.
    return createIn(dirFd, directory, 0666);
}

bool NewCopy::create(const BackupFolder& folder)
{
    discard();
    error_ = 0;
    lost_ = false;
    const int dirFd = ::fcntl(static_cast<int>(folder.handle()), F_DUPFD_CLOEXEC, 0);
    if (dirFd < 0) {
        error_ = errno;
        return false;
    }
    // The owner's alone until takePermissions() gives it its source's: a
    // private file is never readable by others, not even for a moment.
    return createIn(dirFd, folder.path(), 0600);
}

bool NewCopy::createIn(int dirFd, const std::string& directory, unsigned mode)
{
    std::string base = directory;
    if (!base.empty() && base.back() != '/')
        base += '/';
    // A clash with a name in use only means another draw.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = copyTemporaryName();
        const int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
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
    return openInPlaceAt(AT_FDCWD, target.c_str());
}

bool NewCopy::openInPlace(const BackupFolder& folder, std::string_view name)
{
    return openInPlaceAt(static_cast<int>(folder.handle()), std::string(name).c_str());
}

bool NewCopy::openInPlaceAt(int dirFd, const char* name)
{
    discard();
    error_ = 0;
    const int fd = ::openat(dirFd, name, O_WRONLY | O_TRUNC | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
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
bool setTimes(int dirFd, const char* name, int fd, std::int64_t utcSeconds, int flags = 0)
{
    struct stat st {};
    const int statResult = fd >= 0 ? ::fstat(fd, &st) : ::fstatat(dirFd, name, &st, flags);
    if (statResult != 0)
        return false;
    timespec times[2];
    times[0] = st.st_atim;
    times[1].tv_sec = static_cast<time_t>(utcSeconds);
    times[1].tv_nsec = 0;
    return fd >= 0 ? ::futimens(fd, times) == 0 : ::utimensat(dirFd, name, times, flags) == 0;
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

void NewCopy::takePermissions(const SourcePermissions& source)
{
    if (source.mode != 0)
        givePermissions(static_cast<int>(fd_), copyModeFor(source.mode), source);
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
    // The target is named relative to the temporary file's own directory: no
    // link on its path is followed, and its whole path is not walked again
    // (twice, with the check of its time). One whose path is too long for the
    // system is refused: nothing else could reach the copy by its path.
    const int targetDir = dirFd_;
    const std::size_t slash = target.rfind('/');
    const char* targetName = target.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    int renamed = -1;
    if (target.size() >= PATH_MAX || *targetName == '\0')
        errno = ENAMETOOLONG;
    else
        renamed = ::renameat(dirFd_, tempName_.c_str(), targetDir, targetName);
    if (renamed != 0) {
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
        if (::fstatat(targetDir, targetName, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && ageFromUtc(st.st_mtim.tv_sec, currentUtcOffset()) != age_)
            setTimes(targetDir, targetName, -1, utcFromAge(age_, currentUtcOffset()), AT_SYMLINK_NOFOLLOW);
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

namespace {

void removeLeftoversIn(DIR* dir)
{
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

} // namespace

void removeCopyLeftovers(const std::string& directory)
{
    if (DIR* dir = ::opendir(directory.c_str()))
        removeLeftoversIn(dir);
}

void removeCopyLeftovers(const BackupFolder& folder)
{
    const int fd = ::openat(static_cast<int>(folder.handle()), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (DIR* dir = ::fdopendir(fd))
        removeLeftoversIn(dir);
    else
        ::close(fd);
}

bool isPermissionRefusal(int error)
{
    return error == EACCES || error == EPERM;
}

RefusalKind refusalKind(int error)
{
    switch (error) {
    case EINVAL:
    case ENOENT:
    case EILSEQ:
    case EEXIST:
        return RefusalKind::Name;
    case ENAMETOOLONG:
        return RefusalKind::PathTooLong;
    case EFBIG:
        return RefusalKind::TooLarge;
    case EACCES:
    case EPERM:
        return RefusalKind::Permission;
    case ELOOP:
        return RefusalKind::Link;
    default:
        return RefusalKind::Other;
    }
}

bool isReadOnlyDrive(int error)
{
    return error == EROFS;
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
    const char* at = directory.empty() ? "." : directory.c_str();
    const int dirFd = ::open(at, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return std::nullopt;
    struct stat folder {};
    const bool timesKnown = ::fstat(dirFd, &folder) == 0;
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
    // The probe came and went: the folder keeps the times it had.
    if (timesKnown) {
        const timespec times[2] = {folder.st_atim, folder.st_mtim};
        (void)::utimensat(AT_FDCWD, at, times, 0);
    }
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
