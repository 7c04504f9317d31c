#include "platform/file_io.h"

#include "platform/copy_files.h"
#include "platform/os_calls.h"

namespace arvento::platform {

bool replaceFile(const std::string& path, const std::string& bytes)
{
    // The same way a backup copy takes its place: everything that can fail
    // happens to a temporary file beside the target, and the old file stays as
    // it was until the new one is complete and on the disk.
    const std::string target = os::writeTarget(path);
    if (!os::mayReplace(target))
        return false; // not a file, or read-only (holds for root and administrators too)
    const std::string directory = os::directoryOf(target);
    NewCopy out;
    if (const OsError error = out.create(directory)) {
        // A folder where no new file may be made (a shared install) but whose
        // set file may be written: rewritten in place, as backup copies there
        // are; only there, for nothing then stands for the old content.
        if (!isPermissionRefusal(error.code) || out.openInPlace(target).code != 0)
            return false;
        return out.write(bytes.data(), bytes.size()).code == 0 && out.flushAll().code == 0
               && out.commit(target).code == 0;
    }
    // Each step only after the one before it succeeded.
    if (out.write(bytes.data(), bytes.size()) || out.takeAttributesOf(target) || out.flushAll() || out.commit(target))
        return false;
    // The new file is in place whatever this does, so it reports nothing.
    os::flushDirectory(directory);
    // Temporary files of saves that a crash or a kill cut short.
    removeCopyLeftovers(directory.empty() ? std::string(".") : directory);
    return true;
}

} // namespace arvento::platform
