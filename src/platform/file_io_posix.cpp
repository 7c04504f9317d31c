#include "platform/file_io.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/random.h"

namespace arvento::platform {

ReadOutcome readWholeFile(const std::string& path, std::string& out)
{
    out.clear();
    // Non-blocking, so a FIFO at the file's place cannot hang the program; it
    // is then refused below as not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadOutcome::Missing : ReadOutcome::Unreadable;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        if (st.st_size > 0)
            out.reserve(static_cast<std::size_t>(st.st_size));
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            if (n == 0)
                break;
            out.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    if (!ok) {
        out.clear();
        return ReadOutcome::Unreadable;
    }
    return ReadOutcome::Read;
}

namespace {

// The file a write replaces: a symbolic link is written through, so the link
// stays and its target receives the bytes, as it would on Windows.
std::string writeTarget(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string out(real);
            std::free(real);
            return out;
        }
    }
    return path;
}

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Creates a new hidden file beside the target, exclusively as mkstemp does,
// but with mode 0666 so that the umask (and any default ACL of the directory)
// shapes a new file as it would any other new file.
int createTemp(const std::string& dir, const std::string& base, std::string& tempPath)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char rnd[8] {};
        if (!randomBytes(rnd, sizeof rnd)) {
            unsigned long long v = (static_cast<unsigned long long>(::getpid()) << 20) ^ ++counter ^
                                   (static_cast<unsigned long long>(attempt) << 40);
            for (unsigned char& b : rnd) {
                b = static_cast<unsigned char>(v);
                v >>= 8;
            }
        }
        std::string suffix;
        for (unsigned char b : rnd)
            suffix += digits[b % 36];
        tempPath = dir + "/." + base + "." + suffix + ".tmp";
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

bool replaceFile(const std::string& path, const std::string& bytes)
{
    // Everything that can fail happens before the rename; the old file stays
    // as it was until the new one is complete and on disk.
    const std::string target = writeTarget(path);
    struct stat st {};
    const bool existed = ::stat(target.c_str(), &st) == 0;
    if (existed && (!S_ISREG(st.st_mode) || isReadOnlyMode(st.st_mode)))
        return false; // not a file, or read-only by its mode (holds for root too)

    const auto slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string tempPath;
    const int fd = createTemp(dir, base, tempPath);
    if (fd < 0)
        return false;

    bool ok = writeAll(fd, bytes);
    if (ok && existed) {
        // Keep the owner (when allowed) and the mode of the file replaced.
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid())
            (void)::fchown(fd, st.st_uid, st.st_gid);
        ok = ::fchmod(fd, st.st_mode & 07777) == 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tempPath.c_str());
        return false;
    }
    // Make the rename itself durable. The new file is in place whatever this
    // returns, so a failure here is not reported as a failed write.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

} // namespace arvento::platform
