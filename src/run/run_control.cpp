#include "run/run_control.h"

#include "platform/copy_files.h"
#include "platform/error.h"
#include "platform/files.h"

namespace arvento {

bool EnoughFreeSpace(const std::string& destination, double bytesToCopy)
{
    return static_cast<double>(platform::freeSpace(destination)) - bytesToCopy >= 0;
}

void FlushDestination(const std::string& destination)
{
    if (const int error = platform::syncFileSystem(destination); error != 0)
        throw Error("Unable to write to " + destination + ": " + platform::osErrorText(error));
}

} // namespace arvento
