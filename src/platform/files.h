#pragma once
// File facts the core needs: age, size, existence, directory identity and
// creation, free space, and setting a file's time. Paths are byte strings
// handed to the OS unchanged.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/unique_handle.h"

namespace arvento::platform {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// A file's last-write time as local time at the offset from UTC in force now,
// in seconds, floored to even (two-second steps, as backup media have always
// compared them). 64 bits, so every date a file system can hold has an age.
using FileAge = std::int64_t;
// The age of a path where no regular file is: below every real age, so two
// missing files compare equal and a missing copy is older than any file.
inline constexpr FileAge kNoFile = INT64_MIN;

struct FileInfo {
    FileAge age = kNoFile;
    std::int64_t size = -1;
    std::uint32_t mode = 0; // permission bits (POSIX); 0 where none are kept
};

// One state of one file, finer than its age: which file it is (device and
// inode), its size and type and permission bits, and the times of its last
// write and its last change of any kind (content, mode, name, times), in
// nanoseconds since 1970 (UTC). Two equal stamps of a file taken at two
// moments mean it was neither replaced nor written nor re-dated in between,
// unless the change fell within the same tick of the file system's clock as
// the one before it (see ReadAhead). Not known on Windows: two unknown stamps
// are never the same state.
#ifdef _WIN32
inline constexpr bool kFileStampsKnown = false;
#else
inline constexpr bool kFileStampsKnown = true;
#endif
struct FileStamp {
    bool known = false;
    bool regularFile = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::uint32_t mode = 0; // type and permission bits
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
    bool sameState(const FileStamp& other) const { return known && other.known && *this == other; }
};

// Paths of this many bytes or more cannot be handed to the system whole.
#ifdef _WIN32
inline constexpr std::size_t kPathLimit = 260;
#else
inline constexpr std::size_t kPathLimit = 4096;
#endif
// True for a path that names its place from the root (or, on Windows, a drive
// or share), not from the working directory.
bool isFullPath(const std::string& path);

// Age and size from one query. A path that is missing, a directory, or anything
// other than a regular file (after following symbolic links; on Windows a file
// with the system attribute, or a device) gives kNoFile / -1.
FileInfo fileInfo(const std::string& path);
// The same from the same single query, with the stamp of what the path names
// (links followed); an unknown stamp where there is nothing.
FileInfo fileInfo(const std::string& path, FileStamp& stamp);
// Only the stamp (links followed); unknown where there is no file.
FileStamp fileStamp(const std::string& path);
FileAge fileAge(const std::string& path);
// 64-bit size in bytes; -1 when there is no regular file at the path.
std::int64_t fileSize(const std::string& path);

// fileInfo() for many paths in turn, each mostly in the directory of the one
// before, as a walk delivers them: the directory of the last path stays open
// and a file in it is looked up by its name alone, instead of every directory
// on its path being resolved again. A directory replaced while it is held open
// is still the one read, so an object serves one walk, not a program's life.
class FileInfoReader {
public:
    FileInfoReader() = default;
    // Below linkFreeRoot (a backup root; itself reached as named) no link is
    // followed (on Windows no junction or other reparse point either): what
    // is seen only through a link is no file, as a run never writes through one.
    explicit FileInfoReader(std::string linkFreeRoot);
    ~FileInfoReader();
    FileInfoReader(const FileInfoReader&) = delete;
    FileInfoReader& operator=(const FileInfoReader&) = delete;

    // The answer fileInfo(path) gives.
    FileInfo read(const std::string& path);

private:
    void close();

    std::string directory_; // the directory held open; empty when none
    UniqueHandle held_; // POSIX: that directory
    int linkFreeVerdict_ = -1; // Windows: 1 when the directory is reached without links, 0 when not
    std::string name_;
    std::string root_; // linkFreeRoot without trailing separators
    bool linkFree_ = false; // the directory held is the root or below it
};

// True when something exists at the path and it is not a directory.
bool fileExists(const std::string& path);
// True when the path names a directory (a link to one counts); "" is no directory.
bool directoryExists(const std::string& path);
// Creates the directory and every missing one above it. An existing directory
// is success; false when the directory does not exist afterwards.
bool createDirectories(const std::string& path);
// Bytes available to the user on the file system holding the directory (on
// Windows the volume named by the path's drive part: "C:" or "\\server\share");
// 0 when it cannot be queried.
std::uint64_t freeSpace(const std::string& directory);
// True when the file system holding the directory answers the query but
// reports no size at all (0 blocks in all, as some network shares mounted
// through user-space drivers do): its free space is unknown, not nil.
bool sizeUnknown(const std::string& directory);

// Sets the last-write time so that fileAge() gives the age back exactly (for an
// even age, as every age is). Only the last-write time changes. False on failure.
bool setFileAge(const std::string& path, FileAge age);

// The read-only rule on POSIX permission bits: no write bit at all (so it
// holds for root, which access() would not tell).
inline bool isReadOnlyMode(std::uint32_t mode)
{
    return (mode & 0222u) == 0;
}
// True when a regular file exists at the path and is read-only (by its mode;
// on Windows by its read-only attribute).
bool isReadOnlyFile(const std::string& path);

// Offset of local time from UTC in force now, in seconds (east positive).
// Cached; looked up again when the minute changes, so it follows a change to or
// from daylight-saving time while the program runs.
std::int64_t currentUtcOffset();
// Looks the offset up again now, re-reading the zone setting (TZ on POSIX,
// the system's zone on Windows); for a caller that knows the zone changed,
// and for tests.
void refreshUtcOffset();

// Conversions between a UTC time in seconds and a file age at the given offset.
FileAge ageFromUtc(std::int64_t utcSeconds, std::int64_t utcOffset);
std::int64_t utcFromAge(FileAge age, std::int64_t utcOffset);

// Identity of a directory, independent of the text used to reach it.
struct DirId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const DirId&, const DirId&) = default;
};
// The identity of the directory at the path (links followed); none when the
// path names no directory.
std::optional<DirId> directoryId(const std::string& path);

} // namespace arvento::platform
