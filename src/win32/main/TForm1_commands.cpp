// The main window's commands: the rules are the present layer's; here they
// are handed the window, and the window's own parts of them (the walks it
// waits for, the windows it opens) are done.
#include <windows.h>

#include <shellapi.h>

#include "present/main_rows.h"
#include "present/run_checks.h"
#include "present/status_text.h"
#include "sets/profile_file.h"
#include "platform/at_exit.h"
#include "win32/common/dialogs.h"
#include "win32/common/layout.h"
#include "win32/editor/TForm2.h"
#include "win32/help/TForm5.h"
#include "win32/main/TForm1.h"
#include "win32/run/run_window.h"

namespace arvento::win32 {

int TForm1::RecheckRow(int row, const BackupSet& set)
{
    recheckRows({{row, set}});
    return RowStatus(row);
}

void TForm1::recheckRows(const std::vector<std::pair<int, BackupSet>>& rows)
{
    if (rows.empty())
        return;
    // As during a refresh: no command can start while the walks run.
    setBusy(true);
    AtExit restore([this] {
        setBusy(false);
        focusList();
    });
    checkRows(rows);
}

std::optional<std::pair<bool, bool>> TForm1::DirectoriesExist(const BackupSet& set)
{
    // A drive that hangs keeps this look waiting; the window is busy meanwhile.
    setBusy(true);
    AtExit restore([this] {
        setBusy(false);
        focusList();
    });
    return wait_.Run<std::pair<bool, bool>>([set] { return present::LookForDirectories(set); });
}

bool TForm1::OpenRunWindow(int row, const BackupSet& set)
{
    // The set's run lock is the caller's (present::RunSelectedSet, RunAllSets).
    RunRequest request;
    request.set = set;
    request.caption = rowCaption(row);
    RECT frame {};
    ::GetWindowRect(hwnd_, &frame);
    request.messageOrigin = POINT {frame.left, frame.top};
    request.setFile = setFile_;
    request.leftBehind = &leftBehind_;
    const RunOutcome outcome = win32::OpenRunWindow(hwnd_, request);
    lastRunLeftOut_ = outcome.filesLeftOut;
    return outcome.started;
}

void TForm1::ShowRunOutcome(int row, const BackupSet& set)
{
    // The run window wrote the date through its own set-file object: read it afresh.
    BackupSet ran = set;
    ran.date = ReadRowSet(row).date;
    setRowLastRun(row, ran.date);
    // The icon tells what the backup now holds: a run refused for space,
    // stopped or halted by an error must not show as current.
    RecheckRow(row, ran);
    // Said by the row until the set's status is worked out again.
    if (lastRunLeftOut_ > 0 && row < static_cast<int>(rows_.size()))
        rows_[static_cast<std::size_t>(row)].reason += "\r\n" + present::LeftOutText(lastRunLeftOut_);
}

void TForm1::OpenEditorForNewSet()
{
    OpenSetEditor(hwnd_, EditorRequest {present::EditorMode::Add, {}, {}, setFile_, [this] { FormActivate(); }});
}

void TForm1::ListView1DblClick()
{
    // However the command ends, the list has the keyboard focus again.
    AtExit refocus([this] { focusList(); });
    present::RunSelectedSet(*this);
}

void TForm1::BitBtn1Click()
{
    AtExit refocus([this] { focusList(); });
    present::RunAllSets(*this);
}

void TForm1::Addtask1Click()
{
    AtExit refocus([this] { focusList(); });
    present::AddSet(*this);
}

void TForm1::Removetask1Click()
{
    AtExit refocus([this] { focusList(); });
    present::RemoveSelectedSet(*this);
}

void TForm1::Edittask1Click()
{
    AtExit refocus([this] { focusList(); });
    const int row = SelectedRow();
    if (row < 0)
        return;
    OpenSetEditor(hwnd_, EditorRequest {present::EditorMode::Edit, SetIdAt(row), rowCaption(row), setFile_,
                                        [this] { FormActivate(); }});
    // Whether it saved or not.
    RefreshSetList();
}

void TForm1::exploreKey(bool source)
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const BackupSet set = ReadRowSet(row);
    const std::string& path = source ? set.source : set.destination;
    // Opened by the shell's default action, never a command line; an empty
    // or missing path gives no message from the program.
    if (path.empty())
        return;
    ::ShellExecuteA(hwnd_, nullptr, path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TForm1::ExploreSourceDirectory1Click()
{
    exploreKey(true);
}

void TForm1::ExploreDestinationDirectory1Click()
{
    exploreKey(false);
}

void TForm1::BitBtn3Click()
{
    AtExit refocus([this] { focusList(); });
    OpenHelpWindow(hwnd_);
}

} // namespace arvento::win32
