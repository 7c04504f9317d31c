#pragma once
// The main window's commands as rules, written once for every front end: what
// Run set, Run all sets, Add set and Remove set check, in which order, what
// they say and when they open the run window. A front end implements
// MainView (reading its rows, showing messages, opening its windows) and
// calls these from its handlers; it draws and decides nothing else.
#include <optional>
#include <string>
#include <utility>

#include "sets/backup_set.h"

namespace arvento::present {

// Where a message box is placed.
enum class Placement {
    FromMainWindow, // at the main window's frame origin plus (dx, dy)
    OverRunWindow, // centred where the run window (472 x 412) would open
};

// A message box with an OK button (Information), or a Yes/No question.
struct Notice {
    std::string text;
    Placement placement = Placement::FromMainWindow;
    int dx = 0;
    int dy = 0;
};

// How the main window looks while a walk runs for it (the refresh, a
// re-check, a directory check): the picture buttons hidden, the list
// disabled, the group box saying so, the wait cursor shown.
struct BusyLook {
    bool buttonsVisible;
    bool listEnabled;
    const char* groupTitle;
    bool waitCursor;
};
BusyLook BusyLookFor(bool busy);

class MainView {
public:
    virtual ~MainView() = default;

    virtual int RowCount() const = 0;
    // The selected row, or -1.
    virtual int SelectedRow() const = 0;
    virtual void SelectRow(int row) = 0;
    // The status the row's icon shows (a SetStatus value).
    virtual int RowStatus(int row) const = 0;
    // The row's set, read afresh from the set file as the refresh reads it
    // (a set never run has the date kNeverRunDate).
    virtual BackupSet ReadRowSet(int row) const = 0;
    // Works the row's status out again now (the window busy meanwhile),
    // shows it and returns it.
    virtual int RecheckRow(int row, const BackupSet& set) = 0;
    // Whether the set's source and destination are existing folders given by
    // full paths, looked at off the window's thread (the window busy
    // meanwhile); nothing when the window closed while waiting.
    virtual std::optional<std::pair<bool, bool>> DirectoriesExist(const BackupSet& set) = 0;
    // The window is closing: a command in progress ends without a word.
    virtual bool Closing() const = 0;

    virtual void ShowMessage(const Notice& notice) = 0;
    // Yes only: Escape, the close box and No answer false.
    virtual bool AskYesNo(const Notice& notice) = 0;

    // Opens the run window on the row's set, modal, and returns whether
    // Start was pressed in it; the set's run lock is held meanwhile.
    virtual bool OpenRunWindow(int row, const BackupSet& set) = 0;
    // After a run window in which Start was pressed: the row's date and
    // status shown afresh (the set file holds the stamped date).
    virtual void ShowRunOutcome(int row, const BackupSet& set) = 0;
    // Opens the editor on a new set (the list refreshes when it saves).
    virtual void OpenEditorForNewSet() = 0;
    // Takes the row out of the list after its set left the set file; the
    // keyboard stays at its place, on no selection.
    virtual void DropRow(int row) = 0;
    // The set file the rows come from, and the id of a row's set.
    virtual std::string SetFilePath() const = 0;
    virtual std::string SetIdAt(int row) const = 0;
};

// Run set (double click, Enter, the menu): the selected row's set, or Add set
// when no row is selected.
void RunSelectedSet(MainView& view);
// Run all sets: every set not current, in list order.
void RunAllSets(MainView& view);
// Add set: only when no row is selected (the menu offers it then).
void AddSet(MainView& view);
// Remove set: asks "Are you sure ?"; Yes erases the set from the set file
// (flushed to disk) before its row goes.
void RemoveSelectedSet(MainView& view);

} // namespace arvento::present
