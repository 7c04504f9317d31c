/*
 * Gives the set file's path, either the one named or "arvento.ini" beside the executable, and
 * builds the per-set lock file that a run tries once and holds exclusively.
 */
#include "sets/set_file.h"

#include "platform/error.h"
#include "platform/exe_path.h"

namespace arvento {

std::string SetFileLocation::path() const
{
    if (!path_.empty())
        return path_;
    std::string dir = executableDirectory();
    if (dir.empty())
        throw Error("Unable to find the directory of the program");
    return dir + "arvento.ini";
}

std::string SetRunLockPath(const std::string& setFilePath, const std::string& setId)
{
    std::string name;
    for (char c : setId) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '{'
                           || c == '}' || c == '.';
        // Upper case is folded so ids differing only in case share one lock; other characters
        // become "_". For example, id "{AB c}" with set file "x.ini" gives "x.ini.{ab_c}.lock".
        if (c >= 'A' && c <= 'Z')
            name += static_cast<char>(c - 'A' + 'a');
        else
            name += plain ? c : '_';
    }
    return setFilePath + "." + name + ".lock";
}

SetRunLock::SetRunLock(const std::string& setFilePath, const std::string& setId)
    : lock_(SetRunLockPath(setFilePath, setId), platform::FileLock::Mode::Exclusive, platform::FileLock::Wait::Try)
{}

} // namespace arvento
