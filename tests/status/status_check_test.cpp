// The status check on real files: every set's report comes in list order,
// each once, and the end after them; a stopped check posts nothing more.
#include <gtest/gtest.h>

#include <thread>

#include "status/status_check.h"
#include "support/mailbox_reader.h"
#include "support/temp_dir.h"

namespace arvento {
namespace {

using test::TempDir;

// Tests StatusCheck on real temporary folders, with setOf building each BackupSet with a fixed
// filter and sub value. Each test starts a check on a list of sets and reads its events from the
// mailbox through a MailboxReader. The first test expects one Found per set, in list order, and
// then Ended. The second stops the check at once and accepts no Found other than NotCurrent.
BackupSet setOf(const std::string& source, const std::string& destination, const std::string& date = "run")
{
    BackupSet set;
    set.source = source;
    set.destination = destination;
    set.filter = "*.*";
    set.sub = "yes";
    set.date = date;
    return set;
}

TEST(StatusCheck, ReportsEverySetInListOrderThenEnds)
{
    TempDir dir;
    const std::string src = dir / "src/Docs";
    const std::string dst = dir / "dst";
    test::writeFile(src + "/a.txt", "a");
    test::setMtime(src + "/a.txt", 1600000000);
    test::makeDirs(dst);
    test::makeDirs(dir / "empty/Docs");
    // Row two's source holds a.txt with a fixed modification time, and row four's source is an
    // empty folder.
    const std::vector<std::pair<BackupSet, SetStatus>> table = {
        {setOf(src, dst, kNeverRunDate), NeverRun},
        {setOf(dir / "missing", dst), DirectoryMissing},
        {setOf(src, dst), NotCurrent},
        {setOf(dir / "empty/Docs", dst), Current},
    };
    std::vector<BackupSet> sets;
    for (const auto& row : table)
        sets.push_back(row.first);

    StatusCheck check;
    test::MailboxReader<StatusEvent> reader(check.mailbox());
    check.Start(sets);
    ASSERT_NE(reader.waitFor<status_event::Ended>(), nullptr);
    // Four Found reports plus the Ended make five values, so an extra or repeated report fails
    // here.
    ASSERT_EQ(reader.values().size(), table.size() + 1);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto* found = std::get_if<status_event::Found>(&reader.values()[i]);
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(found->index, i);
        EXPECT_EQ(found->report.status, table[i].second) << i;
    }
    // The changed path of row two is relative to the source folder.
    EXPECT_EQ(std::get<status_event::Found>(reader.values()[2]).report.changed.path, "a.txt");
}

TEST(StatusCheck, AStoppedCheckPostsNoFalseCurrent)
{
    TempDir dir;
    const std::string src = dir / "src/Docs";
    // Two hundred subfolders give the walk enough work that the Stop just after Start can land
    // during it.
    for (int i = 0; i < 200; ++i)
        test::writeFile(src + "/d" + std::to_string(i) + "/f.txt", "x");
    test::makeDirs(dir / "dst");
    StatusCheck check;
    test::MailboxReader<StatusEvent> reader(check.mailbox());
    check.Start({setOf(src, dir / "dst")});
    check.Stop();
    while (check.Working())
        std::this_thread::yield();
    // The reader collects only while it waits, so events left in the mailbox after the worker ends
    // are moved into it by hand.
    for (StatusEvent& event : check.mailbox().take())
        reader.values().push_back(std::move(event));
    // Either the walk finished first and found the set not current, or it
    // was stopped and said nothing: never Current.
    for (const StatusEvent& event : reader.values()) {
        if (const auto* found = std::get_if<status_event::Found>(&event)) {
            EXPECT_EQ(found->report.status, NotCurrent);
        }
    }
}

} // namespace
} // namespace arvento
