#pragma once
// The status of a backup set, as shown by the icon of its row.
#include <string>

#include "platform/pump.h"

namespace arvento {

enum SetStatus : int {
    NeverRun = 0,         // no recorded run
    DirectoryMissing = 1, // run before, but the source or the destination is not a directory
    NotCurrent = 2,       // a covered file has no backup copy of the same age and size
    Current = 3,          // every covered file has one (also when none is covered)
};

// The stored values of one set, as read from the set file with the list's defaults
// ("" for all but date, whose default is "not available").
struct SetValues {
    std::string source;
    std::string destination;
    std::string filter;
    std::string sub;
    std::string date;
};

// Decides a set's status: "not available" (exact) gives NeverRun without touching
// any directory; both directories existing gives NotCurrent or Current from the
// status walk (which sets SetChanged); otherwise DirectoryMissing.
// Loads the set's source, destination, filter and sub into CurrentSource,
// CurrentDestination, CurrentFilter and CurrentSubdirs and clears SetChanged
// first, so the shared values always describe the set last evaluated.
SetStatus EvaluateSetStatus(const SetValues& set, const Pump& pump);

// The status walk over one directory: sets SetChanged to 1 when a covered file
// differs from its backup copy. Backup paths come from CurrentSource and
// CurrentDestination.
// A file differs when its copy's age is another, or when both exist with the
// same age but different sizes. The first difference ends the walk of the
// directory holding it; the directories above carry on. A backup kept inside
// the source tree is not walked.
void CheckSetCurrent(const std::string& directory, const std::string& filter,
                     const std::string& sub, const Pump& pump);

} // namespace arvento
