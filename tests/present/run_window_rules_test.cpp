// The run window's rules on real files, through a view that records what a
// window would draw: the buttons after each event, the counts, the messages
// and their answers, the run report. The session's values are taken as a
// window takes them, whenever its wake comes.
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mailbox.h"
#include "present/run_window_rules.h"
#include "sets/profile_file.h"
#include "support/set_files.h"
#include "support/temp_dir.h"

namespace arvento::present {
namespace {

using test::TempDir;

// The set's id, used as its section name in the set file and read back to find the date a pass
// writes.
const std::string kId = "C0000000-0000-0000-0000-000000000001";
constexpr std::int64_t kOld = 1600000000;
// Later than kOld, so a backup copy stamped kNew is newer than a source file left at the default
// kOld, which is what raises the overwrite question.
constexpr std::int64_t kNew = 1700000000;

// Keeps the latest value each call set, so state can be read after any event.
class RecordingView : public RunWindowView {
public:
    // All three buttons start on, so "001" right after open shows that constructing and opening
    // the rules turned Start and Stop/Pause off.
    std::map<RunButton, bool> buttons {
        {RunButton::Start, true}, {RunButton::StopPause, true}, {RunButton::Close, true}};
    // Mirrors the window's list: new paths go to the end, and taken entries come off the top.
    std::vector<std::string> pending;
    std::string count;
    // Both start at -1, so reading 0 or 100 proves the rules actually set the value.
    double megabytes = -1;
    int overall = -1;
    bool waitCursor = false;
    std::optional<std::string> waiting;
    RunReport report;
    int reportsShown = 0;
    std::vector<std::string> messages; // "kind: text"
    // Returned for every overwrite question; No unless a case sets it.
    OverwriteAnswer answer = OverwriteAnswer::No;
    // The waits key on these two counts: listed() waits for a listing, and passed() waits for one
    // more settled pass.
    int listingsShown = 0;
    int passesSettled = 0;

    void EnableButton(RunButton button, bool enabled) override { buttons[button] = enabled; }
    void SetWaitCursor(bool wait) override { waitCursor = wait; }
    void AppendPending(const std::vector<std::string>& paths) override
    {
        pending.insert(pending.end(), paths.begin(), paths.end());
    }
    void TakeTopPending(int n) override { pending.erase(pending.begin(), pending.begin() + n); }
    int PendingCount() const override { return static_cast<int>(pending.size()); }
    // The calls below have no effect here; no check reads them.
    void PublishPending() override {}
    void SelectTop() override {}
    void ShowFileCount(const std::string& text) override { count = text; }
    void ShowMegabytes(double value) override { megabytes = value; }
    void ShowCurrentFile(const std::string&) override {}
    void SetFileBarMaximum(int) override {}
    void SetFileBarPosition(int) override {}
    void SetOverallPercent(int percent) override { overall = percent; }
    void ShowWaiting(const std::optional<std::string>& text) override { waiting = text; }
    void ShowReport(const RunReport& shown) override
    {
        report = shown;
        ++reportsShown;
    }
    void ShowNotEnoughSpace(const std::string& text) override { messages.push_back("space: " + text); }
    void ShowSourceGone(const std::string& text) override { messages.push_back("gone: " + text); }
    OverwriteAnswer AskOverwrite(const std::string& text) override
    {
        messages.push_back("overwrite: " + text);
        return answer;
    }
    void ShowDirectoryFailed(const std::string& text) override { messages.push_back("directory: " + text); }
    void ShowError(const std::string& text) override { messages.push_back("error: " + text); }
    void ListingShown() override { ++listingsShown; }
    void PassSettled() override { ++passesSettled; }

    // Start, Stop/Pause, Close as "110".
    std::string enabled() const
    {
        std::string s;
        for (RunButton b : {RunButton::Start, RunButton::StopPause, RunButton::Close})
            s += buttons.at(b) ? '1' : '0';
        return s;
    }
};

// Members initialise in declaration order, so dir must stay first: src, dst and setFile are all
// built from it. The constructor makes both folders and a set file holding one section under kId.
struct Window {
    TempDir dir;
    std::string src = dir / "src/Docs";
    std::string dst = dir / "dst";
    std::string setFile = dir / "arvento.ini";
    RecordingView view;
    std::unique_ptr<RunWindowRules> rules;

    Window()
    {
        test::makeDirs(src);
        test::makeDirs(dst);
        test::writeFile(setFile, test::setSection(kId, test::SetKeys("Docs", src, dst)));
    }
    // The content names the file, so a backup copy can be told apart from a copy made by hand.
    void file(const std::string& name, std::int64_t mtime = kOld)
    {
        test::writeFile(src + test::kSep + name, "content of " + name);
        test::setMtime(src + test::kSep + name, mtime);
    }
    // The BackupSet matches the section in the set file and asks for all files and subdirectories.
    // Opened() runs before any listing or pass.
    void open()
    {
        BackupSet set;
        set.id = kId;
        set.name = "Docs";
        set.source = src;
        set.destination = dst;
        set.filter = "*.*";
        set.sub = "yes";
        rules = std::make_unique<RunWindowRules>(view, set, SetFileLocation(setFile));
        rules->Opened();
    }
    // Takes the session's values as a window does: woken by the mailbox, on
    // this thread, until `done` holds.
    template <class Done> bool takeUntil(Done done)
    {
        std::mutex mutex;
        std::condition_variable wake;
        bool woken = false;
        // The wake may come from another thread, so it only sets a flag under the mutex and
        // notifies; all rule calls stay on this thread.
        rules->Mailbox().setWake([&] {
            const std::lock_guard lock(mutex);
            woken = true;
            wake.notify_all();
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        bool ok = true;
        // done is checked before each wait, so a condition that already holds costs no Take.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ok = false;
                break;
            }
            {
                std::unique_lock lock(mutex);
                // Waits at most 200 ms and then calls Take anyway, so a missed wake only delays
                // progress. The one-minute deadline turns a run that never ends into a false
                // result.
                wake.wait_for(lock, std::chrono::milliseconds(200), [&] { return woken; });
                woken = false;
            }
            rules->Take();
        }
        // The wake captures mutex, wake and woken by reference, so it is cleared before those
        // locals go out of scope.
        rules->Mailbox().setWake({});
        return ok;
    }
    bool listed()
    {
        // Activating the window starts the listing; its results arrive through the mailbox like
        // any other session value.
        rules->FormActivate();
        return takeUntil([&] { return view.listingsShown > 0; });
    }
    bool passed()
    {
        // Counts from the current total, so a second pass in the same window can be waited on too.
        const int before = view.passesSettled;
        // This date string is what the pass writes to the set's "date" key.
        rules->Start("12/15/2026 10:00:00");
        return takeUntil([&] { return view.passesSettled > before; });
    }
};

TEST(RunWindowRules, ButtonsAfterListingAsTheListTurnsOut)
{
    struct Case {
        const char* name;
        std::vector<std::string> files;
        const char* buttons; // Start, Stop/Pause, Close
        const char* count;
    };
    const Case cases[] = {
        {"files listed", {"a.txt", "b.txt", "c.txt"}, "101", "3"},
        {"nothing listed", {}, "001", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        for (const std::string& name : c.files)
            w.file(name);
        w.open();
        // Before the list exists, only Close is on.
        EXPECT_EQ(w.view.enabled(), "001"); // as the opener leaves them
        ASSERT_TRUE(w.listed());
        // Three files turn Start on and leave Stop/Pause off. An empty list keeps Start off, since
        // there is nothing to run.
        EXPECT_EQ(w.view.enabled(), c.buttons);
        EXPECT_EQ(w.view.count, c.count);
        EXPECT_EQ(w.view.pending.size(), c.files.size());
        EXPECT_FALSE(w.view.waitCursor);
        EXPECT_EQ(w.view.overall, 0);
        EXPECT_FALSE(w.view.waiting.has_value());
        EXPECT_TRUE(w.rules->MayClose());
    }
}

// Both files are copied, so the list empties, overall reaches 100, Start stays off, and the date
// from Start lands in the set file.
TEST(RunWindowRules, APassThatEmptiesTheListLeavesOnlyCloseAndReports)
{
    Window w;
    w.file("a.txt");
    w.file("b.txt");
    w.open();
    ASSERT_TRUE(w.listed());
    ASSERT_TRUE(w.passed());
    EXPECT_TRUE(w.rules->RunStarted());
    EXPECT_EQ(w.view.enabled(), "001");
    EXPECT_EQ(w.view.overall, 100);
    EXPECT_EQ(w.view.megabytes, 0);
    EXPECT_EQ(w.view.count, "0");
    EXPECT_TRUE(w.view.pending.empty());
    EXPECT_EQ(w.view.report.heading, "2 files backed up");
    EXPECT_TRUE(w.view.report.lines.empty());
    EXPECT_TRUE(w.view.messages.empty());
    EXPECT_EQ(ProfileFile(w.setFile).ReadString(kId, "date", ""), "12/15/2026 10:00:00");
}

// Only b.txt has a backup, and that copy is newer, so exactly one question is asked. YesToAll
// replaces the copy with the source's content, while NoToAll keeps it.
TEST(RunWindowRules, TheOverwriteQuestionTakesTheViewsAnswer)
{
    struct Case {
        OverwriteAnswer answer;
        const char* content; // the backup copy of b afterwards
    };
    const Case cases[] = {
        {OverwriteAnswer::YesToAll, "content of b.txt"},
        {OverwriteAnswer::NoToAll, "newer backup"},
    };
    for (const Case& c : cases) {
        Window w;
        w.file("a.txt");
        w.file("b.txt");
        // A backup of src/Docs lives under dst/Docs, keeping the source's last folder name.
        test::makeDirs(w.dst + test::kSep + "Docs");
        const std::string backup = w.dst + test::kSep + "Docs" + test::kSep + "b.txt";
        test::writeFile(backup, "newer backup");
        test::setMtime(backup, kNew);
        w.view.answer = c.answer;
        w.open();
        ASSERT_TRUE(w.listed());
        ASSERT_TRUE(w.passed());
        ASSERT_EQ(w.view.messages.size(), 1u);
        EXPECT_EQ(w.view.messages[0].rfind("overwrite: ", 0), 0u) << w.view.messages[0];
        EXPECT_EQ(test::readFile(backup), c.content);
        EXPECT_EQ(w.view.enabled(), "001");
    }
}

// Only the four overwrite buttons map to answers; the close box and every other result count as
// Closed.
TEST(RunWindowRules, TheOverwriteQuestionsResultsAreItsAnswers)
{
    EXPECT_EQ(kOverwriteButtons, mbYes | mbNo | mbNoToAll | mbYesToAll);
    const struct Case {
        int result;
        OverwriteAnswer answer;
    } cases[] = {
        {mrYes, OverwriteAnswer::Yes},
        {mrNo, OverwriteAnswer::No},
        {mrNoToAll, OverwriteAnswer::NoToAll},
        {mrYesToAll, OverwriteAnswer::YesToAll},
        // The close box, and anything a box should never give here.
        {kCloseBoxResult, OverwriteAnswer::Closed},
        {mrNone, OverwriteAnswer::Closed},
        {mrOk, OverwriteAnswer::Closed},
        {mrAll, OverwriteAnswer::Closed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OverwriteAnswerFor(c.result), c.answer) << c.result;
}

TEST(RunWindowRules, ADirectoryThatCannotBeMadeHaltsThePass)
{
    Window w;
    w.file("a.txt");
    // The destination is a file: nothing can be made below it, for root too.
    test::writeFile(w.dst + test::kSep + "Docs", "a file");
    w.open();
    ASSERT_TRUE(w.listed());
    ASSERT_TRUE(w.passed());
    ASSERT_EQ(w.view.messages.size(), 1u);
    const std::string expected = "directory: I can't create directory :";
    EXPECT_EQ(w.view.messages[0].rfind(expected, 0), 0u) << w.view.messages[0];
    EXPECT_NE(w.view.messages[0].find("\r\nProcess aborted !"), std::string::npos);
    // Halted: the entry stays, Start stays off, Stop/Pause and Close are on.
    EXPECT_EQ(w.view.enabled(), "011");
    EXPECT_EQ(w.view.pending.size(), 1u);
    EXPECT_EQ(w.view.count, "1");
    EXPECT_EQ(w.view.report.heading, "0 files backed up");
    // Stop/Pause from there gives Start back.
    w.rules->StopPause();
    EXPECT_EQ(w.view.enabled(), "101");
}

TEST(RunWindowRules, CloseIsRefusedWhileItIsDisabled)
{
    Window w;
    w.file("a.txt");
    w.open();
    ASSERT_TRUE(w.listed());
    // Forced on first, so the off state read right after Start shows that Start itself turned
    // Close off, before any Take.
    w.view.buttons[RunButton::Close] = true;
    w.rules->Start("12/15/2026 10:00:00");
    EXPECT_EQ(w.view.buttons[RunButton::Close], false);
    EXPECT_FALSE(w.rules->MayClose());
    // Close is allowed again only once the pass has settled.
    ASSERT_TRUE(w.takeUntil([&] { return w.view.passesSettled > 0; }));
    EXPECT_TRUE(w.rules->MayClose());
}

TEST(RunWindowRules, ReportHeadingsAndTheWaitingLine)
{
    struct Case {
        int backedUp;
        std::vector<std::string> leftOut;
        const char* heading;
    };
    const Case cases[] = {
        {0, {}, "0 files backed up"},
        {1, {}, "1 file backed up"},
        {2, {"a \u2014 why"}, "2 files backed up; 1 left out:"},
        {1, {"a \u2014 why", "b \u2014 why"}, "1 file backed up; 2 left out:"},
    };
    for (const Case& c : cases) {
        // The heading is singular for 1 and plural otherwise, and gains "; N left out:" only when
        // lines exist. The lines are returned as given.
        const RunReport report = RunReportFor(c.backedUp, c.leftOut);
        EXPECT_EQ(report.heading, c.heading);
        EXPECT_EQ(report.lines, c.leftOut);
    }
    EXPECT_EQ(WaitingText("E:\\Backup\\a.txt"), "Waiting for the drive: E:\\Backup\\a.txt");
}

} // namespace
} // namespace arvento::present
