/*
 * POSIX side of files.h. Each query is one stat with links followed, turned into a FileInfo, a
 * FileStamp, a DirId or a yes/no answer. The UTC offset is cached per thread and looked up again
 * only when the minute changes; ages are converted through it both ways, so setFileAge writes a
 * time that fileInfo reads back as the same age. FileInfoReader keeps the directory of the last
 * path open and stats each following name relative to it. Below its root, it opens directories one
 * name at a time without following links, and it does not follow a final name that is a link
 * either.
 */
#include "platform/files.h"
#include "platform/os_calls.h"
#include "platform/stat_posix.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace arvento::platform {

namespace {

// An empty path is refused before any system call is made.
bool statPath(const std::string& path, struct stat& st)
{
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

} // namespace

namespace {
// Starting at INT64_MIN forces a lookup on each thread's first call; each thread keeps its own
// cache, so no lock is needed.
thread_local std::int64_t cachedMinute = INT64_MIN;
thread_local std::int64_t cachedOffset = 0;

// tzset rereads TZ, so a changed zone takes effect; tm_gmtoff is in seconds east of UTC.
void lookUpOffset(std::time_t now)
{
    ::tzset();
    std::tm local {};
    if (::localtime_r(&now, &local))
        cachedOffset = local.tm_gmtoff;
    // The minute is recorded even when localtime_r fails, so the old offset is kept until the
    // minute changes.
    cachedMinute = static_cast<std::int64_t>(now) / 60;
}
} // namespace

std::int64_t currentUtcOffset()
{
    // One clock read per call; the zone lookup only when the minute changes
    // (every change of offset falls on a whole minute).
    const std::time_t now = std::time(nullptr);
    // Calls at 12:00:05 and 12:00:59 share a minute and reuse the cache; a call at 12:01:00 looks
    // the offset up again.
    if (static_cast<std::int64_t>(now) / 60 != cachedMinute)
        lookUpOffset(now);
    return cachedOffset;
}

void refreshUtcOffset()
{
    lookUpOffset(std::time(nullptr));
}

FileInfo regularFileInfo(const struct stat& st)
{
    if (!S_ISREG(st.st_mode))
        return {};
    // Only a regular file gets an age, a size and a mode. The mode keeps the permission, setuid,
    // setgid and sticky bits but drops the type bits. The nanoseconds of the write time are
    // dropped, and ageFromUtc floors the seconds to an even number.
    return {ageFromUtc(static_cast<std::int64_t>(st.st_mtim.tv_sec), currentUtcOffset()),
            static_cast<std::int64_t>(st.st_size), static_cast<std::uint32_t>(st.st_mode & 07777)};
}

FileStamp stampOf(const struct stat& st)
{
    const auto nanoseconds = [](const timespec& t) {
        // For example, 2 s and 500 ns give 2000000500.
        return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + static_cast<std::int64_t>(t.tv_nsec);
    };
    // Unlike regularFileInfo, this makes a stamp for any kind of file and keeps the full st_mode,
    // type bits included; a directory gets a known stamp with regularFile false.
    return {true,
            S_ISREG(st.st_mode),
            static_cast<std::uint64_t>(st.st_dev),
            static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size),
            static_cast<std::uint32_t>(st.st_mode),
            nanoseconds(st.st_mtim),
            nanoseconds(st.st_ctim)};
}

FileInfo fileInfo(const std::string& path, FileStamp& stamp)
{
    struct stat st {};
    if (!statPath(path, st)) {
        // The stamp is reset so that one from an earlier call never survives a failed stat.
        stamp = {};
        return {};
    }
    stamp = stampOf(st);
    return regularFileInfo(st);
}

FileStamp fileStamp(const std::string& path)
{
    struct stat st {};
    return statPath(path, st) ? stampOf(st) : FileStamp {};
}

FileInfo fileInfo(const std::string& path)
{
    struct stat st {};
    if (!statPath(path, st))
        return {};
    return regularFileInfo(st);
}

FileInfoReader::FileInfoReader(std::string linkFreeRoot)
    : root_(std::move(linkFreeRoot))
{
    // Trailing slashes are dropped, but "/" is kept: "/backup//" becomes "/backup".
    while (root_.size() > 1 && root_.back() == '/')
        root_.pop_back();
}

FileInfoReader::~FileInfoReader()
{
    close();
}

namespace {

// The directory `below` (names separated by "/") inside the root, each name
// opened inside the one before without following a link; none when there is
// none that way.
UniqueHandle openWithoutLinks(const std::string& root, std::string_view below)
{
    // The root itself is opened with links followed. O_PATH handles serve only for lookups
    // relative to them.
    UniqueHandle folder(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string name;
    while (folder.valid() && !below.empty()) {
        const std::size_t cut = below.find('/');
        name.assign(below.substr(0, cut));
        below = cut == std::string_view::npos ? std::string_view() : below.substr(cut + 1);
        // Empty names, from doubled or leading slashes, are skipped.
        if (name.empty())
            continue;
        // With O_NOFOLLOW and O_DIRECTORY, a name that is a link or not a directory makes the open
        // fail, and the loop ends with an invalid handle.
        folder.reset(::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return folder;
}

} // namespace

void FileInfoReader::close()
{
    held_.reset();
    directory_.clear();
}

FileInfo FileInfoReader::read(const std::string& path)
{
    const std::size_t cut = path.rfind('/');
    // No directory part, no name, or a NUL that ends the path early for the OS.
    if (cut == std::string::npos || cut + 1 == path.size() || std::memchr(path.data(), 0, path.size()))
        return fileInfo(path);
    // For "/x" the directory is "/" itself (cut 0 gives length 1); for "/a/b" it is "/a".
    const std::string_view directory(path.data(), cut == 0 ? 1 : cut);
    // The held handle is reused only for exactly the same directory text; any other directory
    // closes it and starts over.
    if (!held_.valid() || directory != directory_) {
        close();
        directory_.assign(directory);
        // With root "/backup", "/backup/x" is below it and "/backupx" is not; with root "/", every
        // directory longer than "/" is below it.
        const bool below = !root_.empty() && directory_.size() > root_.size() && directory_.starts_with(root_)
                           && (directory_[root_.size()] == '/' || root_ == "/");
        // The root itself counts as link-free, but it is opened by the plain open below, not link
        // by link.
        linkFree_ = below || (!root_.empty() && directory_ == root_);
        if (below) {
            // The substring keeps its leading slash, which the empty-name skip absorbs.
            held_ = openWithoutLinks(root_, std::string_view(directory_).substr(root_.size()));
            if (!held_.valid()) {
                directory_.clear();
                return {}; // missing, or only through a link: no file there
            }
        }
    }
    // This is reached for the root itself, for a directory outside the root, and when no link-free
    // handle was opened above.
    if (!held_.valid()) {
        held_.reset(::open(directory_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!held_.valid()) {
            // No directory to hold (missing, not a directory): the full path
            // gives the answer, and the next path tries again.
            directory_.clear();
            return fileInfo(path);
        }
    }
    // The name is everything after the last slash; name_ is a buffer reused across calls.
    name_.assign(path, cut + 1);
    struct stat st {};
    // Inside the link-free area, a final name that is a link is not followed; its lstat result is
    // not a regular file, so it gives no file. A failed lookup gives empty info.
    if (::fstatat(held_.get(), name_.c_str(), &st, linkFree_ ? AT_SYMLINK_NOFOLLOW : 0) != 0)
        return {};
    return regularFileInfo(st);
}

bool isFullPath(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

bool fileExists(const std::string& path)
{
    struct stat st {};
    return statPath(path, st) && !S_ISDIR(st.st_mode);
}

bool directoryExists(const std::string& path)
{
    struct stat st {};
    return statPath(path, st) && S_ISDIR(st.st_mode);
}

bool os::isSeparator(char c)
{
    return c == '/';
}

std::size_t os::drivePartLength(const std::string&)
{
    return 0;
}

// Mode 0777 is trimmed by the umask. EEXIST becomes ENOTDIR because makeDirectories checks
// directoryExists before it uses this error, so an existing non-directory is what remains.
int os::makeDirectory(const std::string& path)
{
    if (::mkdir(path.c_str(), 0777) == 0)
        return 0;
    return errno == EEXIST ? ENOTDIR : errno;
}

int os::pathNotFoundError()
{
    return ENOENT;
}

std::uint64_t freeSpace(const std::string& directory)
{
    struct statvfs vfs {};
    if (directory.empty() || ::statvfs(directory.c_str(), &vfs) != 0)
        return 0;
    // Blocks free to unprivileged users times the fragment size: 1000 blocks of 4096 bytes give
    // 4096000.
    return static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize);
}

bool sizeUnknown(const std::string& directory)
{
    struct statvfs vfs {};
    // A failed statvfs gives false, so a true answer means the query worked and reported zero
    // blocks.
    return !directory.empty() && ::statvfs(directory.c_str(), &vfs) == 0 && vfs.f_blocks == 0;
}

bool setFileAge(const std::string& path, FileAge age)
{
    if (path.empty() || age == kNoFile)
        return false;
    // Both times as numbers, the access time as it is: some drives
    // (exfat-fuse) drop the whole change when the access time is "omitted".
    struct stat st {};
    // The current access time is read so that it can be written back unchanged.
    if (::stat(path.c_str(), &st) != 0)
        return false;
    timespec times[2];
    times[0] = st.st_atim;
    // The age is converted back through today's offset: age 7200 at offset 3600 gives 3600 seconds
    // UTC, with zero nanoseconds.
    times[1].tv_sec = static_cast<std::time_t>(utcFromAge(age, currentUtcOffset()));
    times[1].tv_nsec = 0;
    // Flags 0 follow a link, as the stat above did.
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool isReadOnlyFile(const std::string& path)
{
    struct stat st {};
    // All three write bits must be clear: 0444 is read-only, 0644 is not.
    return statPath(path, st) && S_ISREG(st.st_mode) && isReadOnlyMode(st.st_mode);
}

std::optional<DirId> directoryId(const std::string& path)
{
    struct stat st {};
    if (!statPath(path, st) || !S_ISDIR(st.st_mode))
        return std::nullopt;
    // Device and inode name the directory whatever path text reached it.
    return DirId {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

} // namespace arvento::platform
