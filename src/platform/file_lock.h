#pragma once
// An advisory lock on a file, shared or exclusive, that the operating system
// releases when the process ends, however it ends (flock on POSIX, LockFileEx
// on Windows). The file is made when missing and stays; its content means
// nothing. Two locks taken through separate objects keep each other out also
// within one process.
#include <string>

#include "platform/unique_handle.h"

namespace arvento::platform {

class FileLock {
public:
    enum class Mode { Shared, Exclusive };
    enum class Wait {
        Block, // waits until the lock can be taken
        Try, // takes it only if nobody holds it against this mode
    };
    enum class State {
        Held, // this object holds the lock
        HeldElsewhere, // Try only: another holder keeps it
        Unavailable, // the file could not be opened or made, or not locked
    };

    FileLock(const std::string& path, Mode mode, Wait wait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    State state() const { return state_; }
    bool held() const { return state_ == State::Held; }
    const std::string& path() const { return path_; }

private:
    UniqueHandle lock_;
    State state_ = State::Unavailable;
    std::string path_;
};

} // namespace arvento::platform
