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
    UniqueHandle lock(::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock.valid())
        return;
    struct stat st {};
    if (::fstat(lock.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid())
        return;
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
        state_ = State::Acquired;
        lock_ = std::move(lock);
        return;
    }
    state_ = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
}

InstanceLock::~InstanceLock() = default;

} // namespace arvento::platform
