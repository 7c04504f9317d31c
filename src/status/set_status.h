#pragma once
// The status of a backup set, as shown by the icon of its row.
#include <string>

#include "platform/pump.h"
#include "sets/backup_set.h"

namespace arvento {

enum SetStatus : int {
    NeverRun = 0,         // no recorded run
    DirectoryMissing = 1, // run before, but the source or the destination is not a directory
    NotCurrent = 2,       // a covered file has no backup copy of the same age and size
    Current = 3,          // every covered file has one (also when none is covered)
};

// Decides a set's status: a date of exactly "not available" gives NeverRun
// without touching any directory; both directories existing gives NotCurrent
// or Current from the status walk; otherwise DirectoryMissing.
SetStatus EvaluateSetStatus(const BackupSet& set, const Pump& pump, const bool* stopRequested = nullptr);

// The status walk over the set's source: true when a covered file differs
// from its backup copy (the set has changed since its backup).
// A file differs when its copy's age is another, or when both exist with the
// same age but different sizes. The first difference ends the walk of the
// directory holding it; the directories above carry on. A backup kept inside
// the source tree is not walked.
bool CheckSetCurrent(const BackupSet& set, const Pump& pump, const bool* stopRequested = nullptr);

} // namespace arvento
