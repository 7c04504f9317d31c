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

#include "platform/open_dir_posix.h"
#include "platform/os_calls.h"
#include "platform/stat_posix.h"

namespace arvento::platform {

namespace {
// Files up to this size are read in one go by the kernel's own read-ahead.
constexpr off_t kSequentialAdviceFrom = 128 * 1024;
} // namespace

const int kLinkRefusal = ELOOP;
const int kEndOfFile = ENODATA;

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

OsError SourceFile::open(const std::string& path)
{
    close();
    path_ = path;
    error_ = {};
    UniqueHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid())
        return error_ = {errno, path};
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        return error_ = {errno, path};
    // Nothing but a regular file is read, as Windows refuses a device.
    if (!S_ISREG(st.st_mode))
        return error_ = {EACCES, path};
    // Read-ahead already covers a small file; the advice is one more call per file.
    if (st.st_size > kSequentialAdviceFrom)
        ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    file_ = std::move(file);
    size_ = static_cast<std::int64_t>(st.st_size);
    permissions_ = permissionsOf(st);
    stamp_ = stampOf(st);
    return {};
}

std::int64_t SourceFile::sizeOfOpen() const
{
    struct stat st {};
    if (!file_.valid() || ::fstat(file_.get(), &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::int64_t SourceFile::readSome(void* buffer, std::size_t count)
{
    for (;;) {
        const ssize_t n = ::read(file_.get(), buffer, count);
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            error_ = {errno, path_};
            return -1;
        }
    }
}

namespace {

// The path of an entry of a folder, for messages and failures.
std::string joined(const std::string& directory, std::string_view name)
{
    std::string path = directory;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path.append(name);
    return path;
}

// O_PATH: only the right to search a folder is needed, not to read it.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// A folder just made: opened to be read so that it can be given its
// permissions (a descriptor of O_PATH cannot), never through a link.
UniqueHandle openMadeFolder(int parent, const char* name, const SourcePermissions& source)
{
    UniqueHandle folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid())
        return UniqueHandle(::openat(parent, name, kFolderFlags | O_NOFOLLOW));
    if (source.mode != 0)
        givePermissions(folder.get(), folderModeFor(source.mode), source);
    return folder;
}

} // namespace

OsError BackupFolder::open(const std::string& path, const SourcePermissions* create)
{
    close();
    const char* at = path.empty() ? "." : path.c_str();
    UniqueHandle folder(::open(at, kFolderFlags));
    if (!folder.valid() && errno == ENOENT && create) {
        if (OsError error = makeDirectories(path))
            return error;
        folder.reset(::open(at, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.valid() && create->mode != 0)
            givePermissions(folder.get(), folderModeFor(create->mode), *create);
        else if (!folder.valid())
            folder.reset(::open(at, kFolderFlags));
    }
    if (!folder.valid())
        return {errno, path};
    folder_ = std::move(folder);
    path_ = path;
    return {};
}

OsError BackupFolder::openBelow(const BackupFolder& parent, std::string_view name, const SourcePermissions* create)
{
    close();
    const std::string entry(name);
    const int dirFd = parent.folder_.get();
    std::string path = joined(parent.path_, entry);
    // A folder whose path the system cannot take is not made: nothing else
    // (the status check, the user) could reach what is in it by its path.
    if (parent.path_.size() + 1 + entry.size() >= PATH_MAX)
        return {ENAMETOOLONG, path};
    // One name at a time, each without following a link: no link anywhere
    // below the parent can lead the folder elsewhere.
    UniqueHandle folder(::openat(dirFd, entry.c_str(), kFolderFlags | O_NOFOLLOW));
    if (!folder.valid() && errno == ENOENT && create) {
        // Made private first, given its source's bits once it is ours.
        if (::mkdirat(dirFd, entry.c_str(), 0700) != 0 && errno != EEXIST)
            return {errno, path};
        folder = openMadeFolder(dirFd, entry.c_str(), *create);
    }
    if (!folder.valid()) {
        const int error = errno;
        // O_PATH with O_NOFOLLOW would open a link itself; O_DIRECTORY then
        // refuses it as not a folder. Tell a link from a file in the way.
        struct stat st {};
        if (::fstatat(dirFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            return {kLinkRefusal, path};
        return {error, path};
    }
    folder_ = std::move(folder);
    path_ = std::move(path);
    return {};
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
    const int dirFd = folder.handle();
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
    const UniqueHandle file(
        ::openat(folder.handle(), entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid())
        return true; // gone meanwhile: nothing to say about the drive
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    const auto wanted = static_cast<mode_t>(st.st_mode & 07777 & mode);
    return ::fchmod(file.get(), wanted) == 0 && ::fstat(file.get(), &st) == 0 && (st.st_mode & 07777) == wanted;
}

NewCopy::~NewCopy()
{
    discard();
}

OsError NewCopy::create(const std::string& directory)
{
    discard();
    lost_ = false;
    // The file is made and renamed relative to its directory, so its name
    // costs no room in a path: a backup path that fits the platform's limit
    // also gets its copy when the temporary name is longer than its own.
    // (O_PATH: only the right to search the directory is needed, not to read it.)
    UniqueHandle folder(::open(directory.empty() ? "." : directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return {errno, directory};
    // 0666 less the umask (or the directory's default ACL): the mode of any new file.
    return createIn(std::move(folder), directory, 0666);
}

OsError NewCopy::create(const BackupFolder& folder)
{
    discard();
    lost_ = false;
    UniqueHandle own(::fcntl(folder.handle(), F_DUPFD_CLOEXEC, 0));
    if (!own.valid())
        return {errno, folder.path()};
    // The owner's alone until takePermissions() gives it its source's: a
    // private file is never readable by others, not even for a moment.
    return createIn(std::move(own), folder.path(), 0600);
}

OsError NewCopy::createIn(UniqueHandle directory, const std::string& path, unsigned mode)
{
    std::string base = path;
    if (!base.empty() && base.back() != '/')
        base += '/';
    // A clash with a name in use only means another draw.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = copyTemporaryName();
        UniqueHandle file(
            ::openat(directory.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode));
        if (file.valid()) {
            file_ = std::move(file);
            folder_ = std::move(directory);
            tempPath_ = base + name;
            tempName_ = std::move(name);
            return {};
        }
        if (errno != EEXIST)
            return {errno, path};
    }
    return {EEXIST, path};
}

OsError NewCopy::openInPlace(const std::string& target)
{
    return openInPlaceAt(AT_FDCWD, target.c_str(), target);
}

OsError NewCopy::openInPlace(const BackupFolder& folder, std::string_view name)
{
    return openInPlaceAt(folder.handle(), std::string(name).c_str(), joined(folder.path(), name));
}

OsError NewCopy::openInPlaceAt(NativeHandle directory, const char* name, std::string path)
{
    discard();
    file_.reset(::openat(directory, name, O_WRONLY | O_TRUNC | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!file_.valid())
        return {errno, std::move(path)};
    inPlace_ = true;
    target_ = std::move(path);
    return {};
}

OsError NewCopy::write(const void* data, std::size_t count)
{
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t n = ::write(file_.get(), p, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(errno);
        }
        if (n == 0)
            return failed(ENOSPC);
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return {};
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

OsError NewCopy::setAge(FileAge age)
{
    // No age to give: nothing the system said, so no code either.
    if (age == kNoFile)
        return failed(EINVAL);
    if (!setTimes(-1, nullptr, file_.get(), utcFromAge(age, currentUtcOffset())))
        return failed(errno);
    age_ = age;
    return {};
}

OsError NewCopy::takeAttributesOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? OsError {} : OsError {errno, path};
    // The owner only where allowed; the mode always.
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid())
        (void)::fchown(file_.get(), st.st_uid, st.st_gid);
    if (::fchmod(file_.get(), st.st_mode & 07777) != 0)
        return failed(errno);
    return {};
}

void NewCopy::takePermissions(const SourcePermissions& source)
{
    if (source.mode != 0)
        givePermissions(file_.get(), copyModeFor(source.mode), source);
}

OsError NewCopy::flushAll()
{
    if (::fsync(file_.get()) != 0)
        return failed(errno);
    return {};
}

OsError NewCopy::flushData()
{
    if (::fdatasync(file_.get()) != 0)
        return failed(errno);
    return {};
}

OsError NewCopy::commit(const std::string& target)
{
    // close() can be the first to report a failed write (network file systems).
    if (const int error = file_.close(); error != 0)
        return failedAt(error, target);
    if (inPlace_) {
        inPlace_ = false;
        target_.clear();
        return {};
    }
    // The target is named relative to the temporary file's own directory: no
    // link on its path is followed, and its whole path is not walked again
    // (twice, with the check of its time). One whose path is too long for the
    // system is refused: nothing else could reach the copy by its path.
    const int targetDir = folder_.get();
    const std::size_t slash = target.rfind('/');
    const char* targetName = target.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    int renamed = -1;
    if (target.size() >= PATH_MAX || *targetName == '\0')
        errno = ENAMETOOLONG;
    else
        renamed = ::renameat(targetDir, tempName_.c_str(), targetDir, targetName);
    if (renamed != 0) {
        const int error = errno;
        // A drive that hides an open file which is deleted (FUSE drives, when
        // the backup folder is deleted during the copy) fails the rename as if
        // the copy's name were refused; the temporary file being gone tells
        // the two apart.
        struct stat own {};
        if (::fstatat(targetDir, tempName_.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0)
            lost_ = true;
        return failedAt(error, target);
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
    folder_.reset();
    return {};
}

void NewCopy::discard()
{
    file_.reset();
    inPlace_ = false;
    target_.clear();
    if (!tempName_.empty())
        ::unlinkat(folder_.get(), tempName_.c_str(), 0);
    tempPath_.clear();
    tempName_.clear();
    folder_.reset();
}

namespace {

void removeLeftoversIn(UniqueHandle directory)
{
    const OpenDir dir(::fdopendir(directory.get()));
    if (!dir)
        return;
    directory.release(); // the stream closes it now
    const int fd = ::dirfd(dir.get());
    while (const dirent* e = ::readdir(dir.get())) {
        if (!isCopyLeftoverName(e->d_name))
            continue;
        struct stat st {};
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(fd, e->d_name, 0);
    }
}

} // namespace

void removeCopyLeftovers(const std::string& directory)
{
    removeLeftoversIn(UniqueHandle(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
}

void removeCopyLeftovers(const BackupFolder& folder)
{
    removeLeftoversIn(UniqueHandle(::openat(folder.handle(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
}

std::span<const os::RefusalCode> os::refusalCodes()
{
    static constexpr RefusalCode kCodes[] = {
        {EINVAL, RefusalKind::Name}, // characters the drive refuses (ntfs-3g with windows_names)
        {ENOENT, RefusalKind::Name}, // the same on exFAT
        {EILSEQ, RefusalKind::Name}, // a name not in the drive's character set
        {EEXIST, RefusalKind::Name}, // a name the drive takes for another entry's
        {ENAMETOOLONG, RefusalKind::PathTooLong},
        {EFBIG, RefusalKind::TooLarge}, // larger than the drive can hold (FAT32: 4 GiB)
        {EACCES, RefusalKind::Permission},
        {EPERM, RefusalKind::Permission}, // a name refused on FAT; or permissions, as EACCES
        {ELOOP, RefusalKind::Link},
        {EISDIR, RefusalKind::Other},
        {ENOTEMPTY, RefusalKind::Other},
        {EMFILE, RefusalKind::Other}, // the process's own limits, not the drive's
        {ENFILE, RefusalKind::Other},
    };
    return kCodes;
}

bool isReadOnlyDrive(int error)
{
    return error == EROFS;
}

namespace {

// A probe file under a fresh name of ours in the directory; none when none
// can be made (errno tells why).
UniqueHandle makeProbe(int dirFd, std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = copyTemporaryName();
        UniqueHandle probe(::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666));
        if (probe.valid() || errno != EEXIST)
            return probe;
    }
    return {};
}

} // namespace

bool acceptsNewEntries(const std::string& directory)
{
    const UniqueHandle folder(::open(directory.empty() ? "." : directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return false;
    std::string name;
    if (!makeProbe(folder.get(), name).valid())
        return false;
    ::unlinkat(folder.get(), name.c_str(), 0);
    return true;
}

OsResult<bool> ignoresLetterCase(const std::string& directory)
{
    const char* at = directory.empty() ? "." : directory.c_str();
    UniqueHandle folder(::open(at, O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return OsError {errno, directory};
    struct stat times {};
    const bool timesKnown = ::fstat(folder.get(), &times) == 0;
    std::string name;
    if (!makeProbe(folder.get(), name).valid())
        return OsError {errno, directory};
    // Our names hold letters ("arvento" at least); each one in the other case.
    std::string other = name;
    for (char& c : other) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    struct stat st {};
    const bool found = ::fstatat(folder.get(), other.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    ::unlinkat(folder.get(), name.c_str(), 0);
    folder.reset();
    // The probe came and went: the folder keeps the times it had.
    if (timesKnown) {
        const timespec kept[2] = {times.st_atim, times.st_mtim};
        (void)::utimensat(AT_FDCWD, at, kept, 0);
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

OsError syncFileSystem(const std::string& directory)
{
    const UniqueHandle folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid() || ::syncfs(folder.get()) != 0)
        return {errno, directory};
    return {};
}

} // namespace arvento::platform
