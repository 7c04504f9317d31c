#include "status/set_status.h"

#include "platform/files.h"
#include "scan/backup_paths.h"
#include "scan/shared_values.h"
#include "scan/tree_walk.h"

namespace arvento {

void CheckSetCurrent(const std::string& directory, const std::string& filter, const std::string& sub,
                     const Pump& pump)
{
    const BackupMapping mapping(CurrentSource, CurrentDestination);
    std::string backup;
    // The walk goes directory by directory, and so do the backup paths.
    platform::FileInfoReader sources;
    platform::FileInfoReader copies;
    const FileVisitor visit = [&](const std::string& path) {
        const platform::FileInfo source = sources.read(path);
        mapping.backupPathInto(path, backup);
        const platform::FileInfo copy = copies.read(backup);
        // A copy of the same age but another size is damaged or stale, whatever
        // its time says.
        const bool differs = source.age != copy.age
            || (source.age != platform::kNoFile && source.size != copy.size);
        if (!differs)
            return WalkAction::Continue;
        SetChanged = 1;
        return WalkAction::EndInvocation;
    };
    WalkTree(directory, filter, sub, visit, pump, BackupDirectoriesOf(CurrentSource, CurrentDestination));
}

SetStatus EvaluateSetStatus(const SetValues& set, const Pump& pump)
{
    CurrentSource = set.source;
    CurrentDestination = set.destination;
    CurrentFilter = set.filter;
    CurrentSubdirs = set.sub;
    SetChanged = 0;
    if (set.date == "not available")
        return NeverRun;
    if (platform::directoryExists(CurrentSource) && platform::directoryExists(CurrentDestination)) {
        CheckSetCurrent(CurrentSource, CurrentFilter, CurrentSubdirs, pump);
        return SetChanged == 1 ? NotCurrent : Current;
    }
    return DirectoryMissing;
}

} // namespace arvento
