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

} // namespace arvento
