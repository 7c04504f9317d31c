#pragma once
// One backup set as the set file holds it: the section named by its identifier
// and the keys setname, source, sub, filter, destination and date. Every read
// and write of those keys goes through here; commands read a set afresh when
// they run, so a set file changed by hand takes effect at the next command.
#include <string>
#include <utility>
#include <vector>

#include "sets/profile_file.h"

namespace arvento {

// The date a set that never ran shows, and the text the status check knows it by.
inline constexpr const char* kNeverRunDate = "not available";

struct BackupSet {
    std::string id; // the section name
    std::string name; // setname
    std::string source;
    std::string destination;
    std::string filter;
    std::string sub; // "yes" or "no" when valid; anything stored is kept
    std::string date; // the last run's text, or the reader's default
    bool filterStored = false; // the filter key is present (also when empty)
    // The source and destination of every other set of the set file: their
    // backups are never walked as this set's files.
    std::vector<std::pair<std::string, std::string>> otherSets;
};

// Reads the set's keys; a missing key reads as "", the date as missingDate.
BackupSet ReadSet(const ProfileFile& file, const std::string& id, const std::string& missingDate = "");

// The editor's save: setname, source, sub, filter and destination, in that
// order, into the set's section (the date is left as it is).
void WriteSetKeys(ProfileFile& file, const BackupSet& set);

// The run's stamp.
void WriteRunDate(ProfileFile& file, const std::string& id, const std::string& date);

} // namespace arvento
