// The main window's command rules, through a scripted window: which checks a
// command makes, in which order, what it says and where, and when it opens
// the run window. The set file and the run lock are real files.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "present/main_commands.h"
#include "present/run_checks.h"
#include "sets/profile_file.h"
#include "sets/set_file.h"
#include "status/set_status.h"
#include "support/set_files.h"
#include "support/temp_dir.h"

namespace arvento {
namespace {

using present::Notice;
using present::Placement;

// A window whose rows, walks and answers a test sets; it notes what the rules
// asked of it, one line per call that shows or opens something.
class ScriptedView : public present::MainView {
public:
    // One scripted row: the set it stands for, the status it shows now, the status a recheck will
    // find, and whether its two folders are reported present.
    struct Row {
        BackupSet set;
        // RowStatus reads this until RecheckRow overwrites it with walked, so a status seen after
        // a recheck is the walk's result.
        int shown = NeverRun; // the icon
        int walked = Current; // what a walk made now finds
        bool sourceThere = true;
        bool destinationThere = true;
    };
    std::vector<Row> rows;
    // -1 means no row is selected; RunSelectedSet then opens the editor for a new set instead of
    // running anything.
    int selected = -1;
    // While true, Closing() says so and DirectoriesExist gives no answer.
    bool closing = false;
    // The answer every AskYesNo returns.
    bool yes = false;
    // What OpenRunWindow returns; false stands for a run window closed without Start, after which
    // no "outcome" line is recorded.
    bool startPressed = true;
    // Each case points this into its own temporary folder; the run lock is taken on this same
    // path.
    std::string setFile;
    // Compared whole against the expected list, so both the order and the number of calls matter.
    std::vector<std::string> calls;

    int RowCount() const override { return static_cast<int>(rows.size()); }
    int SelectedRow() const override { return selected; }
    void SelectRow(int row) override { selected = row; }
    int RowStatus(int row) const override { return rows[row].shown; }
    BackupSet ReadRowSet(int row) const override { return rows[row].set; }
    // Records the recheck, then copies walked into shown and returns it, so rechecking the same
    // row again gives the same status.
    int RecheckRow(int row, const BackupSet&) override
    {
        calls.push_back("recheck " + std::to_string(row));
        return rows[row].shown = rows[row].walked;
    }
    // Matches the row by set id, not by index; no answer while closing or when no row holds that
    // id.
    std::optional<std::pair<bool, bool>> DirectoriesExist(const BackupSet& set) override
    {
        if (closing)
            return std::nullopt;
        for (const Row& row : rows)
            if (row.set.id == set.id)
                return std::pair(row.sourceThere, row.destinationThere);
        return std::nullopt;
    }
    bool Closing() const override { return closing; }
    void ShowMessage(const Notice& notice) override { calls.push_back(said(notice)); }
    bool AskYesNo(const Notice& notice) override
    {
        calls.push_back("ask " + said(notice));
        return yes;
    }
    bool OpenRunWindow(int row, const BackupSet&) override
    {
        calls.push_back("run " + std::to_string(row));
        return startPressed;
    }
    void ShowRunOutcome(int row, const BackupSet&) override { calls.push_back("outcome " + std::to_string(row)); }
    void OpenEditorForNewSet() override { calls.push_back("editor"); }
    void DropRow(int row) override { calls.push_back("drop " + std::to_string(row)); }
    std::string SetFilePath() const override { return setFile; }
    std::string SetIdAt(int row) const override { return rows[row].set.id; }

private:
    // Gives the same form as at() for placed notices, so expected lines can be built with at(); a
    // notice over the run window ends in " @run" instead of offsets.
    static std::string said(const Notice& notice)
    {
        if (notice.placement == Placement::OverRunWindow)
            return notice.text + " @run";
        return notice.text + " @" + std::to_string(notice.dx) + "," + std::to_string(notice.dy);
    }
};

// Both folders default to present; sub defaults to "yes", and the cases pass "" or "maybe" to
// reach the choose-subdirectories messages.
ScriptedView::Row row(const std::string& id, int shown, int walked = Current, std::string sub = "yes")
{
    ScriptedView::Row r;
    r.set.id = id;
    r.set.sub = std::move(sub);
    r.shown = shown;
    r.walked = walked;
    return r;
}

// For example, at("X", 50, 100) gives "X @50,100", the line ShowMessage records for that notice.
std::string at(const std::string& text, int dx, int dy)
{
    return text + " @" + std::to_string(dx) + "," + std::to_string(dy);
}

// Only a row shown Current is rechecked before the run. If the walk agrees, a message at 180,180
// replaces the run. In the "source missing" case both folders are gone, yet only the source
// message appears, so the source is looked at first.
TEST(MainCommands, RunSetChecksInOrder)
{
    const std::string sourceGone = at(present::SourceNotFoundMessage(), 50, 100);
    const std::string destinationGone = at(present::DestinationNotFoundMessage(), 50, 100);
    const struct Case {
        const char* what;
        ScriptedView::Row row;
        bool sourceThere, destinationThere;
        std::vector<std::string> calls;
    } cases[] = {
        {"current, and a walk agrees", row("a", Current, Current), true, true,
         {"recheck 0", at(present::kSetIsCurrent, 180, 180)}},
        {"shown current, but a walk finds a change", row("a", Current, NotCurrent), true, true,
         {"recheck 0", "run 0", "outcome 0"}},
        {"not current: no walk before the run", row("a", NotCurrent), true, true, {"run 0", "outcome 0"}},
        {"source missing", row("a", NotCurrent), false, false, {sourceGone}},
        {"destination missing", row("a", NeverRun), true, false, {destinationGone}},
        {"subdirectories neither yes nor no", row("a", NotCurrent, Current, ""), true, true,
         {at(present::kChooseSubdirectories, -8, 150)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder and view per case, so no set file or lock carries over from one case to
        // the next.
        test::TempDir dir;
        ScriptedView view;
        view.setFile = dir / "arvento.ini";
        view.rows = {c.row};
        view.rows[0].sourceThere = c.sourceThere;
        view.rows[0].destinationThere = c.destinationThere;
        view.selected = 0;
        // Row 0 is selected, so the command acts on the case's single row.
        present::RunSelectedSet(view);
        EXPECT_EQ(view.calls, c.calls);
    }
}

// Rows exist but none is selected (selected stays -1), so the command only opens the editor.
TEST(MainCommands, RunSetWithoutSelectionAddsAndRunningElsewhereRefuses)
{
    test::TempDir dir;
    ScriptedView view;
    view.setFile = dir / "arvento.ini";
    view.rows = {row("a", NotCurrent)};
    present::RunSelectedSet(view);
    EXPECT_EQ(view.calls, std::vector<std::string>({"editor"}));

    // Another run of the set holds its lock (a scheduled run, another window).
    view.calls.clear();
    view.selected = 0;
    // The lock stays held until the end of the test. The row shows NotCurrent, so nothing is
    // rechecked, and the running-elsewhere notice over the run window is the only call.
    const SetRunLock other(view.setFile, "A"); // ids are matched without regard to case
    present::RunSelectedSet(view);
    EXPECT_EQ(view.calls, std::vector<std::string>({std::string(present::kRunningElsewhere) + " @run"}));
}

// The row is rechecked and the walk agrees, but because the window is closing, neither the current
// message nor a run follows.
TEST(MainCommands, RunSetEndsSilentlyWhenTheWindowCloses)
{
    test::TempDir dir;
    ScriptedView view;
    view.setFile = dir / "arvento.ini";
    view.rows = {row("a", Current, Current)};
    view.selected = 0;
    view.closing = true;
    present::RunSelectedSet(view);
    EXPECT_EQ(view.calls, std::vector<std::string>({"recheck 0"}));
}

// Each case starts with no selection. Sets shown NotCurrent, NeverRun or DirectoryMissing all run
// without a walk first. An unset subdirectories choice on "b" stops the whole command after "a"
// has run, so "c" never runs.
TEST(MainCommands, RunAllSets)
{
    const struct Case {
        const char* what;
        std::vector<ScriptedView::Row> rows;
        std::vector<std::string> calls;
    } cases[] = {
        {"no sets", {}, {at(present::kNoBackupSets, 180, 180)}},
        {"all current, confirmed by walks",
         {row("a", Current), row("b", Current)},
         {"recheck 0", "recheck 1", at(present::kAllSetsCurrent, 150, 150)}},
        // The second walk disagrees: the third set is not walked before the
        // runs, the first (confirmed) is skipped without a second walk, and
        // the third is walked once a run may have changed it.
        {"one shown current is not",
         {row("a", Current, Current), row("b", Current, NotCurrent), row("c", Current, Current)},
         {"recheck 0", "recheck 1", "run 1", "outcome 1", "recheck 2"}},
        {"mixed: only sets not current run",
         {row("a", NotCurrent), row("b", NeverRun), row("c", DirectoryMissing)},
         {"run 0", "outcome 0", "run 1", "outcome 1", "run 2", "outcome 2"}},
        {"subdirectories unset stops the command",
         {row("a", NotCurrent), row("b", NotCurrent, Current, "maybe"), row("c", NotCurrent)},
         {"run 0", "outcome 0", at(present::kChooseSubdirectoriesAll, 150, 150)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        ScriptedView view;
        view.setFile = dir / "arvento.ini";
        view.rows = c.rows;
        // The rows are used as given, with no set file written; the file path only needs to exist
        // for the lock.
        present::RunAllSets(view);
        EXPECT_EQ(view.calls, c.calls);
    }
}

// Row 0's destination is missing, so it is passed over with no message. Row 1 is run, but Start is
// never pressed, so no outcome is shown for it.
TEST(MainCommands, RunAllSetsSkipsMissingDirectoriesAndUnstartedRuns)
{
    test::TempDir dir;
    ScriptedView view;
    view.setFile = dir / "arvento.ini";
    view.rows = {row("a", NotCurrent), row("b", NotCurrent)};
    view.rows[0].destinationThere = false;
    view.startPressed = false; // closed without Start: nothing to show afresh
    present::RunAllSets(view);
    EXPECT_EQ(view.calls, std::vector<std::string>({"run 1"}));
    EXPECT_EQ(view.selected, 1); // the row being run is the selected one
}

// The same two-section set file is written for each answer. Only "Yes" both drops row 1 from the
// view and removes the section named by that row's id from the file.
TEST(MainCommands, RemoveSetOnlyOnYes)
{
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No, Escape or the close box");
        test::TempDir dir;
        const std::string setFile = dir / "arvento.ini";
        test::writeFile(setFile, test::setSection("one", {"One", "/s1", "/d1"})
                                     + test::setSection("two", {"Two", "/s2", "/d2"}));
        ScriptedView view;
        view.setFile = setFile;
        view.rows = {row("one", Current), row("two", Current)};
        view.selected = 1;
        view.yes = yes;
        present::RemoveSelectedSet(view);

        // The question is asked at 175,150 whichever answer follows.
        std::vector<std::string> calls {"ask Are you sure ? @175,150"};
        std::vector<std::string> sections {"one", "two"};
        if (yes) {
            calls.push_back("drop 1");
            sections = {"one"};
        }
        EXPECT_EQ(view.calls, calls);
        // Reads the sections back from disk, so the removal is checked in the file itself and not
        // only in the view's calls.
        EXPECT_EQ(ProfileFile(setFile).ReadSections(), sections);
    }
}

} // namespace
} // namespace arvento
