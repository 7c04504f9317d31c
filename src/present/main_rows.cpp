/*
 * Compares the rows the main window shows against the set file, checks a set's two folders on
 * disk, words a row for a screen reader, and drains a status check's posted events into rows by
 * their place in the list. CheckRows in the header drives that last step through TakeRowStatuses.
 */
#include "present/main_rows.h"

#include "platform/files.h"
#include "present/status_text.h"

namespace arvento::present {

std::vector<RowSet> ChangedRows(const std::vector<ShownRow>& rows, const ProfileFile& file)
{
    std::vector<RowSet> changed;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        // A row whose set has left the file is skipped, so the result only holds sets still in the
        // file.
        if (!file.SectionExists(rows[row].setId))
            continue;
        BackupSet set = ReadSet(file, rows[row].setId, kNeverRunDate);
        // Only a date that differs from the row's counts. For example, a row showing kNeverRunDate
        // whose set now has a run date is returned with its index.
        if (set.date != rows[row].date)
            changed.emplace_back(static_cast<int>(row), std::move(set));
    }
    return changed;
}

std::pair<bool, bool> LookForDirectories(const BackupSet& set)
{
    const auto exists
        = [](const std::string& path) { return platform::isFullPath(path) && platform::directoryExists(path); };
    return {exists(set.source), exists(set.destination)};
}

std::string RowSpokenText(const std::string& name, int status)
{
    const std::string words = StatusName(status);
    return words.empty() ? name : name + ", " + words;
}

bool TakeRowStatuses(StatusCheck& check, const std::vector<RowSet>& rows, const ShowRowStatus& show)
{
    bool ended = false;
    for (StatusEvent& event : check.mailbox().take()) {
        if (auto* found = std::get_if<status_event::Found>(&event)) {
            // found->index is a place in rows, not a list row; an index past the end is dropped,
            // and rows[index].first gives the list row to show.
            if (found->index < rows.size())
                show(rows[found->index].first, found->report);
        } else {
            // Any event that is not a Found counts as the check's end; the rest of the batch is
            // still taken.
            ended = true;
        }
    }
    return ended;
}

} // namespace arvento::present
