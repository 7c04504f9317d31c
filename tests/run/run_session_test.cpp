// The run session on real files: the listing and the pass run on the worker
// and report to the mailbox, in the order a plain sequential pass deals with
// the files; Stop after the file in hand, a question answered late, a source
// that vanishes and a directory that cannot be made each reported once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run/run_session.h"
#include "scan/tree_walk.h"
#include "sets/profile_file.h"
#include "support/mailbox_reader.h"
#include "support/set_files.h"
#include "support/temp_dir.h"

namespace arvento {
namespace {

using namespace run_event;
using test::TempDir;

// Set id shared by the set file section that the fixture writes and by the BackupSet it builds, so
// the date stamp can be read back under the same id.
const std::string kId = "C0000000-0000-0000-0000-000000000001";
// Only the order matters: kNew is later than kOld, so a backup copy stamped kNew counts as newer
// than a source stamped kOld, and that is what makes the pass ask.
constexpr std::int64_t kOld = 1600000000;
constexpr std::int64_t kNew = 1700000000;

// Each Fixture is a fresh temporary tree. Sources go under src/Docs, the destination is dst, and
// backup copies are expected in dst/Docs, named after the source's last part. The set file holds
// one section for kId.
struct Fixture {
    TempDir dir;
    std::string src = dir / "src/Docs";
    std::string dst = dir / "dst";
    std::string bak = dir / "dst/Docs";
    std::string setFile = dir / "arvento.ini";

    Fixture()
    {
        // The destination must exist before the run, because the pass makes only the folders below
        // it.
        test::makeDirs(src);
        test::makeDirs(dst);
        test::writeFile(setFile, test::setSection(kId, test::SetKeys("Docs", src, dst)));
    }
    // Relative names are written with '/' and turned into native separators, so cases read the
    // same on every platform.
    std::string at(const std::string& relative) const { return src + test::kSep + test::native(relative); }
    std::string backup(const std::string& relative) const { return bak + test::kSep + test::native(relative); }
    // Files default to the older time, so an existing backup stamped kNew is newer than them.
    void file(const std::string& relative, const std::string& content, std::int64_t mtime = kOld)
    {
        test::writeFile(at(relative), content);
        test::setMtime(at(relative), mtime);
    }
    // Builds the set with the same values the set file holds, so the session and WalkFileList see
    // identical filter and subfolder settings.
    BackupSet set(const std::string& filter = "*.*", const std::string& sub = "yes") const
    {
        BackupSet s;
        s.id = kId;
        s.name = "Docs";
        s.source = src;
        s.destination = dst;
        s.filter = filter;
        s.sub = sub;
        return s;
    }
};

// Joins the paths of every FilesFound event in arrival order, so a listing delivered in several
// batches compares as one list.
std::vector<std::string> listedPaths(test::MailboxReader<RunEvent>& reader)
{
    std::vector<std::string> paths;
    for (const RunEvent& event : reader.values())
        if (const auto* found = std::get_if<FilesFound>(&event))
            paths.insert(paths.end(), found->paths.begin(), found->paths.end());
    return paths;
}

// Adds up the counts of every EntriesTaken event, giving how many entries left the list over the
// whole run.
int takenCount(test::MailboxReader<RunEvent>& reader)
{
    int n = 0;
    for (const RunEvent& event : reader.values())
        if (const auto* taken = std::get_if<EntriesTaken>(&event))
            n += taken->count;
    return n;
}

// The expected order comes from WalkFileList itself rather than being written out, so the test
// follows whatever order the walk defines.
TEST(RunSession, ListsInWalkOrderAndBacksUpEveryFileInThatOrder)
{
    struct Case {
        const char* name;
        std::vector<std::string> files;
        const char* filter;
        const char* sub;
    };
    // "flat" turns subfolders off; "nested" mixes depths and an upper-case name; "two patterns"
    // needs either pattern to match; "empty" checks that a listing with nothing in it still ends
    // both the listing and the pass.
    const std::vector<Case> cases = {
        {"flat", {"b.txt", "a.txt", "c.doc"}, "*.*", "no"},
        {"nested", {"a.txt", "x/b.txt", "x/y/c.txt", "z/d.txt", "B.txt"}, "*.*", "yes"},
        {"two patterns", {"a.txt", "b.doc", "x/c.txt", "x/d.doc"}, "*.doc;*.txt", "yes"},
        {"empty", {}, "*.*", "yes"},
    };
    for (const Case& c : cases) {
        Fixture f;
        for (const std::string& name : c.files)
            f.file(name, "content of " + name);
        std::vector<std::string> expected;
        WalkFileList(f.set(c.filter, c.sub), [&](const std::string& path) { expected.push_back(path); });

        // A null result from waitFor fails the case, so a listing or pass that never reports its
        // end is caught here rather than hanging the later checks.
        RunSession session(f.set(c.filter, c.sub), SetFileLocation(f.setFile));
        test::MailboxReader<RunEvent> reader(session.mailbox());
        session.StartListing();
        ASSERT_NE(reader.waitFor<ListingEnded>(), nullptr) << c.name;
        EXPECT_EQ(listedPaths(reader), expected) << c.name;

        // The string passed to StartPass is what gets stamped as the set's date, as the last check
        // of the case shows.
        ASSERT_TRUE(session.StartPass("12/15/2026 10:00:00"));
        const PassEnded* ended = reader.waitFor<PassEnded>();
        ASSERT_NE(ended, nullptr) << c.name;
        // listEmpty means every listed entry was dealt with, and no error text means the end was a
        // normal one.
        EXPECT_TRUE(ended->listEmpty) << c.name;
        EXPECT_EQ(ended->error, "") << c.name;
        EXPECT_EQ(takenCount(reader), static_cast<int>(expected.size())) << c.name;
        EXPECT_EQ(reader.count<PassBegan>(), 1u) << c.name;
        EXPECT_EQ(reader.count<Question>(), 0u) << c.name;
        // The files came up one after the other in list order.
        std::vector<std::string> shown;
        // Progress events without a current file, or with an empty one, are skipped, so only real
        // file names are compared.
        for (const RunEvent& event : reader.values())
            if (const auto* progress = std::get_if<Progress>(&event))
                if (progress->currentFile && !progress->currentFile->empty())
                    shown.push_back(*progress->currentFile);
        // Repeated reports of the same file collapse into one. Filtering the expected list down to
        // the shown names then gives the order they must appear in. Example: shown a,a,b becomes
        // a,b; expected a,b,c filtered to the shown names gives a,b; the two are equal.
        std::vector<std::string> inOrder = shown;
        inOrder.erase(std::unique(inOrder.begin(), inOrder.end()), inOrder.end());
        std::vector<std::string> subsequence;
        for (const std::string& path : expected)
            if (std::find(inOrder.begin(), inOrder.end(), path) != inOrder.end())
                subsequence.push_back(path);
        EXPECT_EQ(inOrder, subsequence) << c.name;
        for (const std::string& name : c.files)
            EXPECT_EQ(test::readFile(f.backup(name)), "content of " + name) << c.name << " " << name;
        // The date was stamped before the pass.
        EXPECT_EQ(ProfileFile(f.setFile).ReadString(kId, "date", ""), "12/15/2026 10:00:00") << c.name;
    }
}

TEST(RunSession, AQuestionWaitsForItsAnswerAndStopEndsThePassAfterTheFileInHand)
{
    Fixture f;
    // All three sources are older than any kNew copy, but only b has a backup copy, so b is the
    // one file that raises a question. a is copied without asking.
    f.file("a.txt", "new a", kOld);
    f.file("b.txt", "new b", kOld);
    f.file("c.txt", "new c", kOld);
    // b's backup copy is newer: the pass asks about it.
    test::writeFile(f.backup("b.txt"), "newer b");
    test::setMtime(f.backup("b.txt"), kNew);

    RunSession session(f.set(), SetFileLocation(f.setFile));
    test::MailboxReader<RunEvent> reader(session.mailbox());
    session.StartListing();
    ASSERT_NE(reader.waitFor<ListingEnded>(), nullptr);
    ASSERT_TRUE(session.StartPass("today"));
    const Question* question = reader.waitFor<Question>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->kind, QuestionKind::Overwrite);
    EXPECT_NE(question->text.find("b.txt"), std::string::npos);
    // Nothing goes on while the question is open.
    EXPECT_TRUE(session.Working());
    EXPECT_FALSE(session.StartPass("again"));
    EXPECT_EQ(test::readFile(f.backup("b.txt")), "newer b");
    EXPECT_FALSE(test::exists(f.backup("c.txt")));

    // Stop comes before the answer. The Yes still applies to b, the file in hand, and the pass
    // then ends before c, so two entries are taken and c stays pending.
    session.Stop();
    session.Answer(OverwriteAnswer::Yes);
    const PassEnded* ended = reader.waitFor<PassEnded>();
    ASSERT_NE(ended, nullptr);
    EXPECT_FALSE(ended->listEmpty);
    EXPECT_EQ(ended->error, "");
    // The file in hand was finished, the next one left for later.
    EXPECT_EQ(test::readFile(f.backup("b.txt")), "new b");
    EXPECT_FALSE(test::exists(f.backup("c.txt")));
    EXPECT_EQ(takenCount(reader), 2);
    EXPECT_EQ(session.Pending(), std::vector<std::string> {f.at("c.txt")});

    // Start again: the rest.
    ASSERT_TRUE(session.StartPass("later"));
    ASSERT_NE(reader.waitFor<PassEnded>(), nullptr);
    EXPECT_EQ(test::readFile(f.backup("c.txt")), "new c");
    EXPECT_TRUE(session.Pending().empty());
}

TEST(RunSession, AVanishedSourceIsReportedOnceAndThePassGoesOn)
{
    Fixture f;
    f.file("a.txt", "a");
    f.file("b.txt", "b");
    RunSession session(f.set(), SetFileLocation(f.setFile));
    test::MailboxReader<RunEvent> reader(session.mailbox());
    session.StartListing();
    ASSERT_NE(reader.waitFor<ListingEnded>(), nullptr);
    // The file is removed after listing, so it is still on the list when the pass reaches it and
    // raises a SourceGone question.
    test::removeFile(f.at("a.txt"));
    ASSERT_TRUE(session.StartPass("today"));
    const Question* gone = reader.waitFor<Question>();
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->kind, QuestionKind::SourceGone);
    EXPECT_NE(gone->text.find("does not exist anymore on source"), std::string::npos);
    session.Answer(OverwriteAnswer::Yes);
    const PassEnded* ended = reader.waitFor<PassEnded>();
    ASSERT_NE(ended, nullptr);
    // The vanished entry still leaves the list, so the list ends empty, and b is copied after it.
    EXPECT_TRUE(ended->listEmpty);
    EXPECT_EQ(reader.count<Question>(), 1u);
    EXPECT_EQ(test::readFile(f.backup("b.txt")), "b");
}

#ifndef _WIN32
// On Windows a file standing where a backup folder goes reads as a name the
// drive refuses, which skips the folder instead (see PassEntry).
TEST(RunSession, ADirectoryThatCannotBeMadeEndsThePassOnce)
{
    Fixture f;
    f.file("sub/a.txt", "a");
    f.file("sub/b.txt", "b");
    // A regular file where the backup folder must go.
    test::writeFile(f.bak, "in the way");
    RunSession session(f.set(), SetFileLocation(f.setFile));
    test::MailboxReader<RunEvent> reader(session.mailbox());
    session.StartListing();
    ASSERT_NE(reader.waitFor<ListingEnded>(), nullptr);
    ASSERT_TRUE(session.StartPass("today"));
    const PassEnded* ended = reader.waitFor<PassEnded>();
    ASSERT_NE(ended, nullptr);
    EXPECT_FALSE(ended->listEmpty);
    // Two files need the same folder, yet the failure is reported once and neither entry is taken,
    // so both stay pending.
    EXPECT_EQ(reader.count<DirectoryFailed>(), 1u);
    EXPECT_EQ(takenCount(reader), 0);
    // The failure comes before the end.
    const auto at = [&](auto* kind) {
        using T = std::remove_pointer_t<decltype(kind)>;
        const auto& v = reader.values();
        return std::find_if(v.begin(), v.end(), [](const RunEvent& e) { return std::holds_alternative<T>(e); })
               - v.begin();
    };
    EXPECT_LT(at(static_cast<DirectoryFailed*>(nullptr)), at(static_cast<PassEnded*>(nullptr)));
    EXPECT_EQ(session.Pending().size(), 2u);
}

#endif

TEST(RunSession, AStampThatCannotBeWrittenStartsNoPass)
{
    Fixture f;
    f.file("a.txt", "a");
    // The set file's place is below a regular file: it cannot be written.
    RunSession session(f.set(), SetFileLocation(f.setFile + test::kSep + "below" + test::kSep + "arvento.ini"));
    test::MailboxReader<RunEvent> reader(session.mailbox());
    session.StartListing();
    ASSERT_NE(reader.waitFor<ListingEnded>(), nullptr);
    // StartPass still returns true. The refusal arrives afterwards as a PassNotStarted event, not
    // as the return value.
    ASSERT_TRUE(session.StartPass("today"));
    const PassNotStarted* refused = reader.waitFor<PassNotStarted>();
    ASSERT_NE(refused, nullptr);
    EXPECT_NE(refused->error.find("Unable to write to"), std::string::npos) << refused->error;
    EXPECT_EQ(reader.count<PassBegan>(), 0u);
    EXPECT_FALSE(test::exists(f.backup("a.txt")));
}

TEST(RunSession, ASessionGoneWhileItAsksEndsItsWorker)
{
    Fixture f;
    f.file("a.txt", "a", kOld);
    test::writeFile(f.backup("a.txt"), "newer");
    test::setMtime(f.backup("a.txt"), kNew);
    {
        // The session lives only inside this block, so its destruction happens while the overwrite
        // question is still open.
        RunSession session(f.set(), SetFileLocation(f.setFile));
        test::MailboxReader<RunEvent> reader(session.mailbox());
        session.StartListing();
        ASSERT_NE(reader.waitFor<ListingEnded>(), nullptr);
        ASSERT_TRUE(session.StartPass("today"));
        ASSERT_NE(reader.waitFor<Question>(), nullptr);
    } // no answer: the question ends as the close box would
    // No Yes was ever given, so closing the session left the newer backup copy as it was.
    EXPECT_EQ(test::readFile(f.backup("a.txt")), "newer");
}

} // namespace
} // namespace arvento
