#include "status/set_status.h"

#include <algorithm>

#include "platform/files.h"
#include "scan/backup_paths.h"
#include "scan/tree_walk.h"

namespace arvento {

namespace {

// Every path the walk produces begins with the source's text.
std::string relativeToSource(const std::string& source, const std::string& path)
{
    std::string relative = path.substr(std::min(source.size(), path.size()));
    if (!relative.empty() && relative.front() == platform::kPathSeparator)
        relative.erase(0, 1);
    return relative;
}

} // namespace

std::optional<ChangedFile> FindChangedFile(const BackupSet& set, std::stop_token stop)
{
    const BackupMapping mapping(set.source, set.destination);
    std::string backup;
    std::optional<ChangedFile> changed;
    // The walk goes directory by directory, and so do the backup paths.
    platform::FileInfoReader sources;
    platform::FileInfoReader copies;
    const FileVisitor visit = [&](const std::string& path) {
        const platform::FileInfo source = sources.read(path);
        mapping.backupPathInto(path, backup);
        const platform::FileInfo copy = copies.read(backup);
        // A copy of the same age but another size is damaged or stale, whatever
        // its time says.
        CopyDifference difference;
        if (source.age == copy.age) {
            if (source.age == platform::kNoFile || source.size == copy.size)
                return WalkAction::Continue;
            difference = CopyDifference::SameAgeOtherSize;
        } else if (copy.age == platform::kNoFile) {
            difference = CopyDifference::NoCopy;
        } else {
            difference = copy.age < source.age ? CopyDifference::CopyOlder : CopyDifference::CopyNewer;
        }
        changed = ChangedFile {relativeToSource(set.source, path), difference};
        return WalkAction::EndWalk;
    };
    // What the walk cannot list has no backup copy that anyone could check.
    const ProblemVisitor problem = [&](const std::string& path, WalkProblem kind) {
        changed
            = ChangedFile {relativeToSource(set.source, path),
                           kind == WalkProblem::Unreadable ? CopyDifference::Unreadable : CopyDifference::PathTooLong};
        return WalkAction::EndWalk;
    };
    WalkTree(set.source, set.filter, set.sub, visit, WalkOptions {BackupDirectoriesOf(set), std::move(stop), problem});
    return changed;
}

bool CheckSetCurrent(const BackupSet& set, std::stop_token stop)
{
    return FindChangedFile(set, std::move(stop)).has_value();
}

SetStatusReport ReportSetStatus(const BackupSet& set, std::stop_token stop)
{
    SetStatusReport report;
    if (set.date == kNeverRunDate) {
        report.status = NeverRun;
    } else if (!platform::isFullPath(set.source) || !platform::directoryExists(set.source)) {
        report.status = DirectoryMissing;
        report.missing = MissingDirectory::Source;
        report.missingPath = set.source;
        report.notFullPath = !set.source.empty() && !platform::isFullPath(set.source);
    } else if (!platform::isFullPath(set.destination) || !platform::directoryExists(set.destination)) {
        report.status = DirectoryMissing;
        report.missing = MissingDirectory::Destination;
        report.missingPath = set.destination;
        report.notFullPath = !set.destination.empty() && !platform::isFullPath(set.destination);
    } else if (std::optional<ChangedFile> changed = FindChangedFile(set, std::move(stop))) {
        report.status = NotCurrent;
        report.changed = std::move(*changed);
    } else {
        report.status = Current;
    }
    return report;
}

SetStatus EvaluateSetStatus(const BackupSet& set, std::stop_token stop)
{
    return ReportSetStatus(set, std::move(stop)).status;
}

} // namespace arvento
