/*
 * Implements the test file helpers with POSIX calls. TempDir makes a unique directory under TMPDIR
 * with mkdtemp, and its destructor deletes the whole tree through removeTree, so every file
 * written below it goes with it. Failing calls throw std::runtime_error with the errno text
 * through fail(), while removeTree and namesIn stay silent on errors. ZoneGuard swaps the TZ
 * variable and puts it back, refreshing the platform's offset after each change.
 */
#include "support/temp_dir.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace arvento::test {

namespace {
[[noreturn]] void fail(const std::string& what, const std::string& path)
{
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}
} // namespace

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the six X characters in place,
    // which is why the template is a mutable std::string.
    std::string templ = std::string(base && *base ? base : "/tmp") + "/arvento-test-XXXXXX";
    if (!mkdtemp(templ.data()))
        fail("mkdtemp", templ);
    path_ = templ;
}

TempDir::~TempDir()
{
    removeTree(path_);
}

void makeDirs(const std::string& path)
{
    // Creates each prefix that ends before a "/", then the whole path: "/a/b" tries "/a" and then
    // "/a/b". Starting at 1 skips the empty prefix of an absolute path, and EEXIST is accepted so
    // existing levels pass.
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
                fail("mkdir", part);
        }
    }
}

void writeFile(const std::string& path, const std::string& bytes)
{
    auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        makeDirs(path.substr(0, slash));
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        fail("open", path);
    std::size_t done = 0;
    // write may accept fewer bytes than asked, so the loop goes on from where the last call
    // stopped.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            ::close(fd);
            fail("write", path);
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

std::string readFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        fail("open", path);
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            ::close(fd);
            fail("read", path);
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

void setMtime(const std::string& path, std::int64_t utcSeconds)
{
    timespec times[2];
    times[0].tv_sec = static_cast<time_t>(utcSeconds);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    // Access and modification time get the same whole second. AT_SYMLINK_NOFOLLOW sets a link's
    // own times rather than its target's.
    if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        fail("utimensat", path);
}

std::int64_t mtimeOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        fail("stat", path);
    return st.st_mtim.tv_sec;
}

bool exists(const std::string& path)
{
    struct stat st {};
    // lstat does not follow links, so a link whose target is gone still counts.
    return ::lstat(path.c_str(), &st) == 0;
}

void removeTree(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        ::chmod(path.c_str(), 0700);
        if (DIR* d = ::opendir(path.c_str())) {
            while (dirent* e = ::readdir(d)) {
                std::string name = e->d_name;
                if (name == "." || name == "..")
                    continue;
                removeTree(path + "/" + name);
            }
            ::closedir(d);
        }
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

void removeFile(const std::string& path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        fail("unlink", path);
}

std::vector<std::string> namesIn(const std::string& directory)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(directory.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        ::closedir(d);
    }
    // readdir yields no set order, so sorting gives a stable, byte-ordered list. A directory that
    // cannot be opened gives an empty one.
    std::sort(names.begin(), names.end());
    return names;
}

void setReadOnly(const std::string& path, bool readOnly)
{
    if (::chmod(path.c_str(), readOnly ? 0444 : 0644) != 0)
        fail("chmod", path);
}

void makeHidden(const std::string& path)
{
    const auto slash = path.rfind('/');
    // Nothing is changed on POSIX. Only the name after the last "/" (or the whole path) is
    // checked: it must start with a dot, or this throws.
    if (path.compare(slash == std::string::npos ? 0 : slash + 1, 1, ".") != 0)
        throw std::runtime_error("a hidden name begins with a dot here: " + path);
}

bool makeSpecial(const std::string& path)
{
    return ::mkfifo(path.c_str(), 0600) == 0;
}

std::uint64_t fileIdentity(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        fail("stat", path);
    // Returns only the inode number, without the device, so identities are comparable only within
    // one file system.
    return st.st_ino;
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa {
    }, sb {};
    // stat follows links, so a link and its target count as the same file. Device and inode must
    // both match.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev
           && sa.st_ino == sb.st_ino;
}

std::string selfExecutable()
{
    return "/proc/self/exe";
}

std::string currentDirectory()
{
    std::string cwd(4096, '\0');
    if (!::getcwd(cwd.data(), cwd.size()))
        fail("getcwd", "");
    // getcwd writes a NUL-terminated string into the buffer, and cutting at the first NUL drops
    // the unused padding.
    cwd.resize(cwd.find('\0'));
    return cwd;
}

void changeDirectory(const std::string& path)
{
    if (::chdir(path.c_str()) != 0)
        fail("chdir", path);
}

bool isAbsolutePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

const int kBelowAFileError = ENOTDIR;
std::string belowAFileText()
{
    return "Not a directory";
}
const int kMissingFileError = ENOENT;

ZoneGuard::ZoneGuard(const char* zone)
    : active_(true)
{
    // The old value is copied into old_ first, because getenv's pointer may not outlive the setenv
    // below.
    if (const char* old = std::getenv("TZ")) {
        hadOld_ = true;
        old_ = old;
    }
    ::setenv("TZ", zone, 1);
    platform::refreshUtcOffset();
}

ZoneGuard::~ZoneGuard()
{
    // A TZ that was unset before is unset again rather than set to an empty value.
    if (hadOld_)
        ::setenv("TZ", old_.c_str(), 1);
    else
        ::unsetenv("TZ");
    platform::refreshUtcOffset();
}

} // namespace arvento::test
