#include "platform/instance_lock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace arvento::platform {

InstanceLock::InstanceLock(const std::string& name, const std::string& lockDirectory)
{
    std::string dir = lockDirectory;
    std::string file = name + ".lock";
    if (dir.empty()) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime && *runtime) {
            dir = runtime;
        } else {
            // /tmp is shared by every user: keep the user id in the name.
            dir = "/tmp";
            file = name + "-" + std::to_string(static_cast<unsigned long>(getuid())) + ".lock";
        }
    }
    path_ = dir + "/" + file;

    // Never follow a link someone else planted, and never take a file that is not ours.
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        ::close(fd);
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::Acquired;
        fd_ = fd;
        return;
    }
    state_ = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
    ::close(fd);
}

InstanceLock::~InstanceLock()
{
    if (fd_ >= 0)
        ::close(static_cast<int>(fd_));
}

} // namespace arvento::platform
