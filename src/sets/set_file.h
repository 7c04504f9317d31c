#pragma once
// Where the program's sets live.
#include <string>

#include "platform/file_lock.h"

namespace arvento {

// "arvento.ini" in the directory of the running executable, resolved from the
// operating system (not the working directory or argv[0]), or a file named
// explicitly (tests and tools). A value: the main window holds one and hands
// it to the windows it opens.
class SetFileLocation {
public:
    SetFileLocation() = default;
    explicit SetFileLocation(std::string path)
        : path_(std::move(path))
    {}

    // The set file's path. Throws Error "Unable to find the directory of the
    // program" when the executable's directory cannot be found.
    std::string path() const;

private:
    std::string path_; // empty: beside the executable
};

// The lock a run of one set holds while it runs, from whichever front end:
// "<set file>.<set id>.lock" beside the set file (not in $XDG_RUNTIME_DIR,
// which cron does not set), so two runs of one set never overlap. The id is
// taken without regard to case, as the set file matches sections; characters
// a file name cannot hold become "_".
std::string SetRunLockPath(const std::string& setFilePath, const std::string& setId);

class SetRunLock {
public:
    // Tries once; never waits for the other run.
    SetRunLock(const std::string& setFilePath, const std::string& setId);

    // Another run of the set holds the lock. A lock file that cannot be made
    // (a folder nobody may create files in) does not refuse the run.
    bool runningElsewhere() const { return lock_.state() == platform::FileLock::State::HeldElsewhere; }

private:
    platform::FileLock lock_;
};

} // namespace arvento
