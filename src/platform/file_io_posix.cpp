#include "platform/file_io.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/os_calls.h"
#include "platform/unique_handle.h"

namespace arvento::platform {

ReadOutcome readWholeFile(const std::string& path, std::string& out)
{
    out.clear();
    // Non-blocking, so a FIFO at the file's place cannot hang the program; it
    // is then refused below as not a regular file.
    const UniqueHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.valid())
        return errno == ENOENT || errno == ENOTDIR ? ReadOutcome::Missing : ReadOutcome::Unreadable;
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return ReadOutcome::Unreadable;
    if (st.st_size > 0)
        out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(file.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            out.clear();
            return ReadOutcome::Unreadable;
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return ReadOutcome::Read;
}

std::string os::writeTarget(const std::string& path)
{
    // A link that resolves names its file; a dangling one names the file it
    // will have once written, which may itself be named through links.
    std::string target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return target;
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            std::string out(real);
            std::free(real);
            return out;
        }
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size())
            return target;
        link.resize(static_cast<std::size_t>(n));
        if (link.front() == '/')
            target = link;
        else
            target = os::directoryOf(target).empty() ? link : os::directoryOf(target) + "/" + link;
    }
    return target; // a loop of links: the rename fails on it as on any such path
}

bool os::mayReplace(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return true; // nothing there yet (or nothing to read: the create decides)
    return S_ISREG(st.st_mode) && !isReadOnlyMode(st.st_mode);
}

std::string os::directoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

void os::flushDirectory(const std::string& directory)
{
    const UniqueHandle folder(::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid())
        (void)::fsync(folder.get());
}

} // namespace arvento::platform
