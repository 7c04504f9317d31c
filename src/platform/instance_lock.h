#pragma once
// One running copy per user: a lock the operating system releases when the
// process ends, however it ends.
#include <string>

#include "platform/unique_handle.h"

namespace arvento::platform {

class InstanceLock {
public:
    enum class State {
        Acquired, // this is the only running copy
        HeldElsewhere, // another copy runs
        Unavailable, // no lock could be made; the caller runs without the guard
    };

    // Tries to take the lock named name for this user; lockDirectory empty =
    // $XDG_RUNTIME_DIR, or /tmp with the user id in the file name. On Windows
    // the lock is the named mutex of the user's session; a lockDirectory given
    // there becomes part of the mutex's name, so it still keeps locks apart.
    explicit InstanceLock(const std::string& name, const std::string& lockDirectory = {});
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }
    // The lock file, or on Windows the mutex's name.
    const std::string& path() const { return path_; }

private:
    UniqueHandle lock_; // the system lets go of the lock when it is closed
    State state_ = State::Unavailable;
    std::string path_;
};

} // namespace arvento::platform
