#pragma once
// Where the program's sets live.
#include <string>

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

} // namespace arvento
