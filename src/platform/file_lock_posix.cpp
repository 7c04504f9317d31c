#include "platform/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace arvento::platform {

FileLock::FileLock(const std::string& path, Mode mode, Wait wait)
    : path_(path)
{
    // Readable and writable by whoever may use the set file beside it (the
    // umask decides); a lock file someone cannot write still locks when opened
    // for reading. Never through a link, never blocking on a FIFO.
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    UniqueHandle file(::open(path.c_str(), O_RDWR | O_CREAT | flags, 0666));
    if (!file.valid())
        file.reset(::open(path.c_str(), O_RDONLY | flags));
    if (!file.valid())
        return;
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    int operation = mode == Mode::Exclusive ? LOCK_EX : LOCK_SH;
    if (wait == Wait::Try)
        operation |= LOCK_NB;
    int result;
    while ((result = ::flock(file.get(), operation)) != 0 && errno == EINTR) {}
    if (result == 0) {
        lock_ = std::move(file);
        state_ = State::Held;
        return;
    }
    state_ = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
}

// Closing the file releases the lock.
FileLock::~FileLock() = default;

} // namespace arvento::platform
