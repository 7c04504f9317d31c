#pragma once
// The main window's rows as both front ends keep them: which rows a change of
// the set file on the disk touched, the status walks that fill the rows'
// icons, the look at a set's two directories, and what a row says to a
// screen reader. A front end keeps its rows its own way and hands them in as
// values; its wait for work is passed in, so the walk's code is written once.
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/at_exit.h"
#include "platform/worker.h"
#include "sets/backup_set.h"
#include "sets/profile_file.h"
#include "status/set_status.h"
#include "status/status_check.h"

namespace arvento::present {

// A row of the list and the set it shows, by its place in the list.
using RowSet = std::pair<int, BackupSet>;

// What a row shows of its set: the set's identifier and the date as the set
// file held it when the row was filled.
struct ShownRow {
    std::string setId;
    std::string date;
};

// The rows whose set now has another date in file (a run elsewhere stamped
// it), each with its set as file holds it (a set never run has the date
// kNeverRunDate); a row whose set has left the file is not touched here (the
// next refresh drops it).
std::vector<RowSet> ChangedRows(const std::vector<ShownRow>& rows, const ProfileFile& file);

// Whether the set's source and destination are existing folders named by
// full paths (a path that is not a full one is never taken from the working
// directory). Looks at the drives: called on a worker thread.
std::pair<bool, bool> LookForDirectories(const BackupSet& set);

// "<name>, <status name>": the row as a screen reader says it, the icon in
// words; the name alone while the row has no status yet.
std::string RowSpokenText(const std::string& name, int status);

// Shows a row's status as its walk ends.
using ShowRowStatus = std::function<void(int row, const SetStatusReport& report)>;

// Takes what the check has posted: each row's status is shown; true once
// every set of the check has its status.
bool TakeRowStatuses(StatusCheck& check, const std::vector<RowSet>& rows, const ShowRowStatus& show);

// The status walks of the rows' sets on a worker thread, each row's status
// shown as its walk ends. wait is the window's WorkWait (present/work_wait.h:
// Wait takes the window's events until Finish, false when the window closes
// first; MakeWake(action) makes the throttle that runs action on the
// window's thread when the worker pokes it). A walk still running when the
// window closes is left behind on leftBehind.
template <class Wait>
void CheckRows(const std::vector<RowSet>& rows, Wait& wait, platform::LeftBehind& leftBehind, const ShowRowStatus& show)
{
    if (rows.empty())
        return;
    StatusCheck check;
    std::vector<BackupSet> sets;
    for (const RowSet& row : rows)
        sets.push_back(row.second);
    auto shown = wait.MakeWake([&] {
        if (TakeRowStatuses(check, rows, show))
            wait.Finish();
    });
    check.mailbox().setWake([&shown] { shown.poke(); });
    // No wake reaches the throttle once it is gone.
    AtExit quiet([&check] { check.mailbox().setWake({}); });
    check.Start(std::move(sets));
    if (!wait.Wait())
        check.LeaveBehind(leftBehind); // the window is closing
}

} // namespace arvento::present
