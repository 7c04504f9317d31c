#pragma once
// One running copy per user: a lock the operating system releases when the
// process ends, however it ends.
#include <string>

namespace arvento::platform {

class InstanceLock {
public:
    enum class State {
        Acquired,     // this is the only running copy
        HeldElsewhere, // another copy runs
        Unavailable,  // no lock could be made; the caller runs without the guard
    };

    // Tries to take the lock named name for this user; lockDirectory empty =
    // $XDG_RUNTIME_DIR, or /tmp with the user id in the file name.
    explicit InstanceLock(const std::string& name, const std::string& lockDirectory = {});
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    State state_ = State::Unavailable;
    std::string path_;
};

} // namespace arvento::platform
