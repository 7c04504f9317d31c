#include "run/run_control.h"

#include "platform/copy_files.h"
#include "platform/error.h"
#include "platform/files.h"

namespace arvento {

bool EnoughFreeSpace(const std::string& destination, double bytesListed, const std::function<double()>& bytesToWrite)
{
    const double available = static_cast<double>(platform::freeSpace(destination));
    if (available - bytesListed >= 0)
        return true;
    if (platform::sizeUnknown(destination))
        return true;
    return bytesToWrite && available - bytesToWrite() >= 0;
}

double BytesToWrite(const std::deque<std::string>& sources, const BackupMapping& mapping, const std::stop_token& stop)
{
    double bytes = 0;
    std::string backup;
    // Both sides go directory by directory, as the list does. Below the
    // backup root nothing is looked at through a link (it may lead to
    // another drive, or to the very file the copy would be): what is seen only
    // through one is no copy, as the status check sees it.
    platform::FileInfoReader sourceSide;
    platform::FileInfoReader backupSide(mapping.backupRoot());
    for (const std::string& source : sources) {
        if (stop.stop_requested())
            break;
        const platform::FileInfo file = sourceSide.read(source);
        if (file.age == platform::kNoFile)
            continue; // gone: nothing will be written for it
        mapping.backupPathInto(source, backup);
        const platform::FileInfo copy = backupSide.read(backup);
        if (copy.age != file.age || copy.size != file.size)
            bytes += static_cast<double>(file.size);
    }
    return bytes;
}

void FlushDestination(const std::string& destination)
{
    if (const platform::OsError error = platform::syncFileSystem(destination))
        throw Error("Unable to write to " + error.path + ": " + platform::osErrorText(error.code));
}

} // namespace arvento
