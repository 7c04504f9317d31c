/*
 * Maps a BackupSet to and from its section of a ProfileFile, one key per field, and gathers the
 * other sections' source and destination.
 */
#include "sets/backup_set.h"

namespace arvento {

BackupSet ReadSet(const ProfileFile& file, const std::string& id, const std::string& missingDate)
{
    BackupSet set;
    set.id = id;
    set.name = file.ReadString(id, "setname", "");
    set.source = file.ReadString(id, "source", "");
    set.destination = file.ReadString(id, "destination", "");
    set.filter = file.ReadString(id, "filter", "");
    set.sub = file.ReadString(id, "sub", "");
    set.date = file.ReadString(id, "date", missingDate);
    // Tells an absent filter key apart from one stored empty, since ReadString reads both as "".
    set.filterStored = file.ValueExists(id, "filter");
    // Every other section contributes a pair, including sections without those keys, whose pair is
    // then empty.
    for (const std::string& other : file.ReadSections()) {
        if (other != id)
            set.otherSets.emplace_back(file.ReadString(other, "source", ""), file.ReadString(other, "destination", ""));
    }
    return set;
}

void WriteSetKeys(ProfileFile& file, const BackupSet& set)
{
    file.WriteString(set.id, "setname", set.name);
    file.WriteString(set.id, "source", set.source);
    file.WriteString(set.id, "sub", set.sub);
    file.WriteString(set.id, "filter", set.filter);
    file.WriteString(set.id, "destination", set.destination);
}

void WriteRunDate(ProfileFile& file, const std::string& id, const std::string& date)
{
    file.WriteString(id, "date", date);
}

} // namespace arvento
