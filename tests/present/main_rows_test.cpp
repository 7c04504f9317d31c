// The main window's rows, written once for both front ends: which rows a
// change of the set file touched (on real set files), the status walks that
// fill the rows (on real folders, the window's loop stood in for by the
// test's thread), the look at a set's folders and what a row says aloud.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

#include "present/main_rows.h"
#include "sets/profile_file.h"
#include "support/set_files.h"
#include "support/temp_dir.h"

namespace arvento {
namespace {

using present::RowSet;
using present::ShownRow;
using test::SetKeys;
using test::setSection;
using test::TempDir;

TEST(MainRows, ChangedRowsAreThoseWhoseDateMoved)
{
    TempDir dir;
    const std::string file = dir / "arvento.ini";
    test::writeFile(file, setSection("A", SetKeys("Same", "/s", "/d", "yes", "*.*", "1.1.2026 10:00"))
                              + setSection("B", SetKeys("Stamped", "/s", "/d", "yes", "*.*", "2.1.2026 11:00"))
                              + setSection("C", SetKeys("Never", "/s", "/d"))
                              + setSection("D", SetKeys("Date gone", "/s", "/d")));
    const std::vector<ShownRow> shown = {
        {"A", "1.1.2026 10:00"}, {"B", "1.1.2026 10:00"}, {"C", kNeverRunDate},
        {"D", "1.1.2026 10:00"}, {"E", "1.1.2026 10:00"}, // no longer in the file: left to the next refresh
    };
    const std::vector<RowSet> changed = present::ChangedRows(shown, ProfileFile(file));
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0].first, 1);
    EXPECT_EQ(changed[0].second.id, "B");
    EXPECT_EQ(changed[0].second.name, "Stamped");
    EXPECT_EQ(changed[0].second.date, "2.1.2026 11:00");
    EXPECT_EQ(changed[1].first, 3);
    EXPECT_EQ(changed[1].second.date, kNeverRunDate);

    EXPECT_TRUE(present::ChangedRows({}, ProfileFile(file)).empty());
}

TEST(MainRows, DirectoriesAreFoldersNamedByFullPaths)
{
    TempDir dir;
    test::makeDirs(dir / "src");
    test::makeDirs(dir / "dst");
    test::writeFile(dir / "file", "x");
    const struct Case {
        std::string source;
        std::string destination;
        std::pair<bool, bool> found;
    } cases[] = {
        {dir / "src", dir / "dst", {true, true}},
        {dir / "gone", dir / "dst", {false, true}},
        {dir / "src", dir / "file", {true, false}},
        {"", "", {false, false}},
        {"src", "dst", {false, false}}, // never looked for in the working directory
    };
    for (const Case& c : cases) {
        BackupSet set;
        set.source = c.source;
        set.destination = c.destination;
        EXPECT_EQ(present::LookForDirectories(set), c.found) << c.source << " " << c.destination;
    }
}

TEST(MainRows, ARowSaysItsNameAndItsStatus)
{
    const struct Case {
        const char* name;
        int status;
        const char* spoken;
    } cases[] = {
        {"Docs", NeverRun, "Docs, Never run"},
        {"Docs", DirectoryMissing, "Docs, Directory missing"},
        {"Docs", NotCurrent, "Docs, Not current"},
        {"Docs", Current, "Docs, Current"},
        {"Docs", -1, "Docs"}, // not worked out yet
        {"caf\xe9", Current, "caf\xe9, Current"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(present::RowSpokenText(c.name, c.status), c.spoken) << c.name << " " << c.status;
}

// A window's loop and throttle without a window: a poke from the worker wakes
// the test's thread, which runs the throttle's action there.
class TestLoop {
public:
    class Poker {
    public:
        explicit Poker(TestLoop& loop)
            : loop_(&loop)
        {}
        void poke()
        {
            const std::lock_guard lock(loop_->mutex_);
            loop_->poked_ = true;
            loop_->woken_.notify_all();
        }

    private:
        TestLoop* loop_;
    };

    Poker MakeWake(std::function<void()> action)
    {
        action_ = std::move(action);
        return Poker(*this);
    }

    bool Wait()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!finished_) {
            {
                std::unique_lock lock(mutex_);
                if (!woken_.wait_until(lock, deadline, [this] { return poked_; }))
                    return false; // never ended: the test fails on what it lacks
                poked_ = false;
            }
            action_();
        }
        return true;
    }
    void Finish() { finished_ = true; }

private:
    std::mutex mutex_;
    std::condition_variable woken_;
    bool poked_ = false;
    bool finished_ = false;
    std::function<void()> action_;
};

TEST(MainRows, EachWalkShowsItsStatusOnItsOwnRow)
{
    TempDir dir;
    test::writeFile(dir / "src/Docs/a.txt", "a");
    test::makeDirs(dir / "dst");
    test::makeDirs(dir / "empty/Docs");
    const auto set = [&](const std::string& source, const std::string& date) {
        BackupSet s;
        s.source = source;
        s.destination = dir / "dst";
        s.filter = "*.*";
        s.sub = "yes";
        s.date = date;
        return s;
    };
    // Rows in another order than the list's, as a re-check of some rows has them.
    const std::vector<RowSet> rows = {
        {4, set(dir / "src/Docs", "1.1.2026")},
        {0, set(dir / "empty/Docs", "1.1.2026")},
        {2, set(dir / "gone", "1.1.2026")},
        {7, set(dir / "src/Docs", kNeverRunDate)},
    };
    std::map<int, int> shown;
    TestLoop loop;
    platform::LeftBehind leftBehind;
    present::CheckRows(rows, loop, leftBehind,
                       [&](int row, const SetStatusReport& report) { shown[row] = report.status; });
    EXPECT_EQ(shown, (std::map<int, int> {{4, NotCurrent}, {0, Current}, {2, DirectoryMissing}, {7, NeverRun}}));
}

} // namespace
} // namespace arvento
