#pragma once
// The status of a backup set, as shown by the icon of its row, and why the set
// has it.
#include <optional>
#include <stop_token>
#include <string>

#include "sets/backup_set.h"

namespace arvento {

enum SetStatus : int {
    NeverRun = 0, // no recorded run
    DirectoryMissing = 1, // run before, but the source or the destination is not a directory
    NotCurrent = 2, // a covered file has no backup copy of the same age and size
    Current = 3, // every covered file has one (also when none is covered)
};

// How a covered file's backup copy fails to be current.
enum class CopyDifference {
    NoCopy, // no backup copy (none was made, or the destination refused it)
    CopyOlder, // the backup copy is older than the file
    SameAgeOtherSize, // same age, another size
    CopyNewer, // the backup copy is newer than the file
    Unreadable, // the path is a source folder that cannot be read or entered
    PathTooLong, // the path is too long for the system to name
};

// The first covered file found without a current backup copy.
struct ChangedFile {
    // Relative to the source directory, with the platform's separator
    // (empty: the source directory itself).
    std::string path;
    CopyDifference difference = CopyDifference::NoCopy;
};

enum class MissingDirectory { Source, Destination };

// A set's status and the facts behind it; only the members for its status
// have meaning.
struct SetStatusReport {
    SetStatus status = NeverRun;
    // NotCurrent: the file that makes it so.
    ChangedFile changed;
    // DirectoryMissing: which directory (the source when both are), and its
    // path as the set holds it (possibly empty).
    MissingDirectory missing = MissingDirectory::Source;
    std::string missingPath;
    // The path is there but not a full path: it is never taken from the
    // working directory.
    bool notFullPath = false;
};

// Decides a set's status: a date of exactly "not available" gives NeverRun
// without touching any directory; both directories existing (named by full
// paths) gives NotCurrent or Current from the status walk; otherwise
// DirectoryMissing. A source folder the walk cannot read or enter, and a path
// too long to name, make the set NotCurrent.
SetStatusReport ReportSetStatus(const BackupSet& set, std::stop_token stop = {});
// The same, the status alone.
SetStatus EvaluateSetStatus(const BackupSet& set, std::stop_token stop = {});

// The status walk over the set's source: the first covered file, in walk
// order, that differs from its backup copy; none when every one is current.
// A file differs when its copy's age is another, or when both exist with the
// same age but different sizes. The first difference ends the whole walk:
// nothing found after it could change the answer. A backup kept inside the
// source tree is not walked.
std::optional<ChangedFile> FindChangedFile(const BackupSet& set, std::stop_token stop = {});
// Whether the set has changed since its backup: FindChangedFile found a file.
bool CheckSetCurrent(const BackupSet& set, std::stop_token stop = {});

} // namespace arvento
