#pragma once
// A chain of folders whose paths pass the system's path limit, made and
// removed one level at a time relative to the one above (no path could name
// its lower end), for walks that must say what they could not list.
#ifndef _WIN32
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace arvento::test {

// Below `base`: 18 folders of 250-byte names, a file "deep.txt" at the end.
inline void makeDeepChain(const std::string& base)
{
    const std::string name(250, 'd');
    int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < 18 && fd >= 0; ++level) {
        ::mkdirat(fd, name.c_str(), 0755);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        return;
    const int file = ::openat(fd, "deep.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (file >= 0) {
        (void)!::write(file, "deep", 4);
        ::close(file);
    }
    ::close(fd);
}

// Removes the entry `name` of the folder `parent` (a descriptor) with all
// below it.
inline void removeDeep(int parent, const std::string& name)
{
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(parent, name.c_str(), 0);
        return;
    }
    for (const std::string& entry : namesIn("/proc/self/fd/" + std::to_string(fd)))
        removeDeep(fd, entry);
    ::close(fd);
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// The same for a folder named by its path.
inline void removeDeep(const std::string& path)
{
    const std::size_t cut = path.rfind('/');
    const std::string above = cut == 0 ? std::string("/") : path.substr(0, cut);
    const int fd = ::open(above.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    removeDeep(fd, path.substr(cut + 1));
    ::close(fd);
}

} // namespace arvento::test
#endif
