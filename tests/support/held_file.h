#pragma once
// Holds an access to one file where it happens, in whatever thread or process
// makes it: a fanotify permission mark (Linux; it needs CAP_SYS_ADMIN) makes
// the reader wait in the kernel for this watcher's word. The n-th open, or the
// n-th read, is held until release(); those before and after it go through.
// A test thus acts while the run window's worker, or a child process, is at a
// known point of a file: the window's work no longer waits for the window.
#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace arvento::test {

class HeldFile {
public:
    enum class Access { Open, Read };

    HeldFile(const std::string& path, Access access, long number)
        : number_(number)
    {
        fd_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            return;
        const std::uint64_t mask = access == Access::Open ? FAN_OPEN_PERM : FAN_ACCESS_PERM;
        if (::fanotify_mark(fd_, FAN_MARK_ADD, mask, AT_FDCWD, path.c_str()) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        watcher_ = std::thread([this] { watch(); });
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    // Lets everything through; a reader still waiting goes on.
    ~HeldFile()
    {
        release();
        quit_.store(true);
        if (watcher_.joinable())
            watcher_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }

    // Whether the file is watched (a permission mark needs CAP_SYS_ADMIN).
    bool ok() const { return fd_ >= 0; }
    // Whether the access is being held now.
    bool holding() const { return holding_.load(); }
    // The held access, and every later one, goes through.
    void release()
    {
        const std::lock_guard lock(mutex_);
        released_ = true;
        wake_.notify_all();
    }

private:
    void watch()
    {
        alignas(fanotify_event_metadata) char buffer[4096];
        while (!quit_.load()) {
            // Woken now and then to see whether the watch is over.
            pollfd p {fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            ssize_t length = ::read(fd_, buffer, sizeof buffer);
            if (length <= 0)
                continue;
            for (auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer); FAN_EVENT_OK(event, length);
                 event = FAN_EVENT_NEXT(event, length)) {
                if (event->fd < 0)
                    continue;
                if (++seen_ == number_) {
                    holding_.store(true);
                    std::unique_lock lock(mutex_);
                    wake_.wait(lock, [this] { return released_; });
                    holding_.store(false);
                }
                const fanotify_response allow {event->fd, FAN_ALLOW};
                (void)!::write(fd_, &allow, sizeof allow);
                ::close(event->fd);
            }
        }
    }

    const long number_;
    int fd_ = -1;
    long seen_ = 0;
    std::atomic<bool> holding_ {false};
    std::atomic<bool> quit_ {false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
    std::thread watcher_;
};

} // namespace arvento::test
