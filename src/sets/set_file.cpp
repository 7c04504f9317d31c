#include "sets/set_file.h"

#include <mutex>

#include "platform/error.h"
#include "platform/exe_path.h"

namespace arvento {

namespace {
std::mutex overrideMutex;
std::string overridePath;
} // namespace

std::string setFilePath()
{
    {
        std::lock_guard lock(overrideMutex);
        if (!overridePath.empty())
            return overridePath;
    }
    std::string dir = executableDirectory();
    if (dir.empty())
        throw Error("Unable to find the directory of the program");
    return dir + "arvento.ini";
}

void overrideSetFilePath(const std::string& path)
{
    std::lock_guard lock(overrideMutex);
    overridePath = path;
}

} // namespace arvento
