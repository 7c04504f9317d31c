#pragma once
// Real files in a fresh temporary directory, removed again when the test ends,
// and the few file facts tests check beside the code under test. Tests write
// relative paths with "/"; operator/ and native() turn it into the platform's
// separator, so the same tables serve both platform layers.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace arvento::test {

inline constexpr char kSep = platform::kPathSeparator;

// The path with every "/" turned into the platform's separator.
std::string native(std::string path);
std::vector<std::string> native(std::vector<std::string> paths);

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory, without a trailing separator.
    const std::string& path() const { return path_; }
    // path(), the separator, and relative in native form.
    std::string operator/(const std::string& relative) const { return path_ + kSep + native(relative); }

private:
    std::string path_;
};

// Writes bytes to a file, creating missing parent directories.
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
void makeDirs(const std::string& path);
// Sets a file's modification (and access) time to the given UTC seconds (whole seconds).
void setMtime(const std::string& path, std::int64_t utcSeconds);
std::int64_t mtimeOf(const std::string& path);
// Something is at the path (a dangling link included).
bool exists(const std::string& path);
// Removes a tree (no symlinks followed).
void removeTree(const std::string& path);
void removeFile(const std::string& path);
// Names in a directory, "." and ".." left out, in byte order.
std::vector<std::string> namesIn(const std::string& directory);

// The platform's read-only rule: no write bit (POSIX), the read-only attribute (Windows).
void setReadOnly(const std::string& path, bool readOnly);
// Hidden: on POSIX a name that begins with "." (the name must), on Windows the attribute.
void makeHidden(const std::string& path);
// An entry that stands for what is neither a file nor a directory: a FIFO
// (POSIX, never opened by the code, which would hang on it) or a file with the
// system attribute (Windows). False when it could not be made.
bool makeSpecial(const std::string& path);

// The identity of a file (inode, or file index), to see whether it was replaced.
std::uint64_t fileIdentity(const std::string& path);
bool sameFile(const std::string& a, const std::string& b);
// The running test program, as the system names it.
std::string selfExecutable();
std::string currentDirectory();
void changeDirectory(const std::string& path);
bool isAbsolutePath(const std::string& path);

// What a failure below a regular file ("file/below") reports, and the
// system's text for it (Wine words it otherwise than Windows).
extern const int kBelowAFileError;
std::string belowAFileText();
// What a missing file reports.
extern const int kMissingFileError;

#ifdef _WIN32
// A drive letter with its colon that names no drive ("Q:").
std::string unusedDrive();
// True when the program runs under Wine rather than Windows.
bool underWine();
#endif

// Runs a test body with the local zone set to a fixed POSIX zone without
// daylight-saving time ("XXX-5", "YYY+3:30"), and puts the previous zone back.
// A Windows program cannot change its zone, so there the guard is active only
// when the process already runs in that zone (the Windows leg runs the zone
// tests once per zone, with TZ set for Wine); callers skip inactive zones.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone);
    ~ZoneGuard();
    ZoneGuard(const ZoneGuard&) = delete;
    ZoneGuard& operator=(const ZoneGuard&) = delete;
    bool active() const { return active_; }

private:
    bool active_ = false;
    bool hadOld_ = false;
    std::string old_;
};

// The offset east of UTC, in seconds, of a POSIX zone text without daylight
// saving time ("XXX-5" is 5 hours east).
std::int64_t posixZoneOffset(const char* zone);

} // namespace arvento::test
