#include "status/set_status.h"

#include "platform/files.h"
#include "scan/backup_paths.h"
#include "scan/tree_walk.h"

namespace arvento {

bool CheckSetCurrent(const BackupSet& set, const Pump& pump, const bool* stopRequested)
{
    const BackupMapping mapping(set.source, set.destination);
    std::string backup;
    bool changed = false;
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
        changed = true;
        return WalkAction::EndInvocation;
    };
    WalkTree(set.source, set.filter, set.sub, visit, pump,
             WalkOptions {BackupDirectoriesOf(set.source, set.destination), stopRequested});
    return changed;
}

SetStatus EvaluateSetStatus(const BackupSet& set, const Pump& pump, const bool* stopRequested)
{
    if (set.date == kNeverRunDate)
        return NeverRun;
    if (platform::directoryExists(set.source) && platform::directoryExists(set.destination))
        return CheckSetCurrent(set, pump, stopRequested) ? NotCurrent : Current;
    return DirectoryMissing;
}

} // namespace arvento
