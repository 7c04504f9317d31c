#include "present/main_commands.h"

#include <algorithm>
#include <vector>

#include "present/run_checks.h"
#include "sets/profile_file.h"
#include "sets/set_file.h"
#include "status/set_status.h"

namespace arvento::present {

namespace {

bool SubdirectoriesChosen(const BackupSet& set)
{
    return set.sub == "yes" || set.sub == "no";
}

// Opens the run window unless another run of the set holds its lock, which
// is kept while the window is open: a scheduled run of the same set (or
// another window) is kept out, and this one keeps out of theirs.
bool RunRow(MainView& view, int row, const BackupSet& set)
{
    const SetRunLock running(view.SetFilePath(), set.id);
    if (running.runningElsewhere()) {
        view.ShowMessage({kRunningElsewhere, Placement::OverRunWindow});
        return false;
    }
    return view.OpenRunWindow(row, set);
}

} // namespace

BusyLook BusyLookFor(bool busy)
{
    return {!busy, !busy, busy ? "Sets - Calculating ..." : "Sets", busy};
}

void RunSelectedSet(MainView& view)
{
    const int row = view.SelectedRow();
    if (row < 0) {
        view.OpenEditorForNewSet();
        return;
    }
    const BackupSet set = view.ReadRowSet(row);
    // The icon may be hours old: a set is refused as current only once a walk
    // made now agrees.
    if (view.RowStatus(row) == Current && (view.RecheckRow(row, set) == Current || view.Closing())) {
        if (!view.Closing())
            view.ShowMessage({kSetIsCurrent, Placement::FromMainWindow, 180, 180});
        return;
    }
    const auto exist = view.DirectoriesExist(set);
    if (!exist)
        return; // the window is closing
    if (!exist->first) {
        view.ShowMessage({SourceNotFoundMessage(), Placement::FromMainWindow, 50, 100});
        return;
    }
    if (!exist->second) {
        view.ShowMessage({DestinationNotFoundMessage(), Placement::FromMainWindow, 50, 100});
        return;
    }
    if (!SubdirectoriesChosen(set)) {
        view.ShowMessage({kChooseSubdirectories, Placement::FromMainWindow, -8, 150});
        return;
    }
    if (RunRow(view, row, set))
        view.ShowRunOutcome(row, set);
}

void RunAllSets(MainView& view)
{
    const int rows = view.RowCount();
    if (rows == 0) {
        view.ShowMessage({kNoBackupSets, Placement::FromMainWindow, 180, 180});
        return;
    }
    // Rows whose Current icon a walk has confirmed since the last run window
    // of this command: they are not walked again before being skipped.
    std::vector<bool> confirmed(static_cast<std::size_t>(rows), false);
    bool allCurrent = true;
    for (int i = 0; i < rows; ++i)
        allCurrent = allCurrent && view.RowStatus(i) == Current;
    if (allCurrent) {
        for (int i = 0; i < rows && allCurrent; ++i) {
            allCurrent = view.RecheckRow(i, view.ReadRowSet(i)) == Current;
            confirmed[static_cast<std::size_t>(i)] = allCurrent;
            if (view.Closing())
                return;
        }
    }
    if (allCurrent) {
        view.ShowMessage({kAllSetsCurrent, Placement::FromMainWindow, 150, 150});
        return;
    }
    for (int i = 0; i < rows; ++i) {
        const BackupSet set = view.ReadRowSet(i);
        const auto exist = view.DirectoriesExist(set);
        if (!exist)
            return; // the window is closing
        if (!exist->first || !exist->second)
            continue;
        if (!SubdirectoriesChosen(set)) {
            view.ShowMessage({kChooseSubdirectoriesAll, Placement::FromMainWindow, 150, 150});
            return;
        }
        // The row being run is the selected one while its window is open.
        view.SelectRow(i);
        if (view.RowStatus(i) == Current) {
            if (confirmed[static_cast<std::size_t>(i)])
                continue;
            const int status = view.RecheckRow(i, set);
            if (view.Closing())
                return;
            // Still current: skipped. A directory gone meanwhile: skipped as
            // such a set always is.
            if (status == Current || status == DirectoryMissing)
                continue;
        }
        const bool started = RunRow(view, i, set);
        // What a run copied can change what other sets hold.
        std::fill(confirmed.begin(), confirmed.end(), false);
        if (started)
            view.ShowRunOutcome(i, set);
    }
}

void AddSet(MainView& view)
{
    if (view.SelectedRow() >= 0)
        return;
    view.OpenEditorForNewSet();
}

void RemoveSelectedSet(MainView& view)
{
    const int row = view.SelectedRow();
    if (row < 0)
        return;
    if (!view.AskYesNo({"Are you sure ?", Placement::FromMainWindow, 175, 150}))
        return;
    ProfileFile file(view.SetFilePath());
    file.EraseSection(view.SetIdAt(row));
    // The row goes only once the erasure is on disk.
    file.flush();
    view.DropRow(row);
}

} // namespace arvento::present
