#include <gtest/gtest.h>

#include <stop_token>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/files.h"
#include "scan/backup_paths.h"
#include "scan/tree_walk.h"
#include "support/temp_dir.h"

namespace arvento {
namespace {

using test::native;
using test::TempDir;
using Paths = std::vector<std::string>;

class TreeWalkTest : public ::testing::Test {
protected:
    // The set whose file list is walked: its source (the temporary directory
    // unless given), filter and sub, and the destination member.
    BackupSet set(const std::string& filter, const std::string& sub, const std::string& top = "") const
    {
        BackupSet set;
        set.source = top.empty() ? dir.path() : top;
        set.destination = destination;
        set.filter = filter;
        set.sub = sub;
        return set;
    }

    // Produced paths with the temporary directory's text cut from the front.
    Paths walk(const std::string& filter, const std::string& sub, const std::string& top = "")
    {
        Paths out;
        WalkFileList(
            set(filter, sub, top), [&](const std::string& path) { out.push_back(relative(path)); }, stop.get_token());
        return out;
    }

    std::string relative(const std::string& path) const
    {
        const std::string prefix = dir.path() + test::kSep;
        return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
    }

    void files(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            test::writeFile(dir / name, name);
    }

    TempDir dir;
    std::string destination; // none unless a test names one
    std::stop_source stop; // the run's stop request
};

TEST_F(TreeWalkTest, PatternByPatternEachWithItsSubdirectories)
{
    files({"a.doc", "b.pdf", "c.txt", "d.doc", "S/x.doc", "S/y.pdf", "S/z.txt", "S/T/deep.pdf"});
    EXPECT_EQ(walk("*.doc;*.pdf;*.txt", "yes"),
              native(Paths {"a.doc", "d.doc", "S/x.doc", "b.pdf", "S/y.pdf", "S/T/deep.pdf", "c.txt", "S/z.txt"}));
    // Files of a directory before its subdirectories, whatever the names.
    files({"zz.doc", "S/aa.doc"});
    EXPECT_EQ(walk("*.doc", "yes"), native(Paths {"a.doc", "d.doc", "zz.doc", "S/aa.doc", "S/x.doc"}));
}

TEST_F(TreeWalkTest, OnlyExactlyYesDescends)
{
    files({"a.txt", "S/b.txt"});
    EXPECT_EQ(walk("*.txt", "yes"), native(Paths {"a.txt", "S/b.txt"}));
    for (const char* sub : {"Yes", "YES", "no", "", " yes", "yes "}) {
        SCOPED_TRACE(sub);
        EXPECT_EQ(walk("*.txt", sub), native(Paths {"a.txt"}));
    }
}

TEST_F(TreeWalkTest, OverlappingPatternsVisitTwice)
{
    files({"a.txt", "b.doc", "S/c.txt"});
    EXPECT_EQ(walk("*.*;*.txt", "yes"), native(Paths {"a.txt", "b.doc", "S/c.txt", "a.txt", "S/c.txt"}));
}

TEST_F(TreeWalkTest, EmptyFilterVisitsNothing)
{
    files({"a.txt", "S/b.txt"});
    for (const char* filter : {"", ";", ";;", "\r\n"}) {
        Paths out;
        WalkFileList(set(filter, "yes"), [&](const std::string& path) { out.push_back(path); });
        EXPECT_TRUE(out.empty()) << filter;
    }
}

TEST_F(TreeWalkTest, HiddenAndSpecialEntriesAreNeverVisited)
{
    files({"a.txt", ".hidden.txt", ".git/config.txt", "S/.h.txt", "S/b.txt", ".S2/c.txt"});
    for (const char* hidden : {".hidden.txt", ".git", "S/.h.txt", ".S2"})
        test::makeHidden(dir / hidden);
    ASSERT_TRUE(test::makeSpecial(dir / "pipe.txt"));
    ASSERT_TRUE(test::makeSpecial(dir / "S/pipe2.txt"));
    // A walk that opened a FIFO for reading would block here for ever.
    EXPECT_EQ(walk("*.*", "yes"), native(Paths {"a.txt", "S/b.txt"}));
    EXPECT_EQ(walk("*", "yes"), native(Paths {"a.txt", "S/b.txt"}));
    EXPECT_EQ(walk(".*", "yes"), Paths {});
}

#ifndef _WIN32
TEST_F(TreeWalkTest, LinksCountAsWhatTheyNameWithoutCycles)
{
    // A link to a folder is walked as that folder, but never into a folder
    // already on the path being walked.
    files({"real.txt", "S/b.txt"});
    ASSERT_EQ(::symlink("real.txt", (dir / "link.txt").c_str()), 0);
    ASSERT_EQ(::symlink("S", (dir / "Slink").c_str()), 0);
    ASSERT_EQ(::symlink("..", (dir / "S/up").c_str()), 0); // a cycle
    ASSERT_EQ(::symlink(".", (dir / "S/self").c_str()), 0); // another
    ASSERT_EQ(::symlink("gone.txt", (dir / "dangling.txt").c_str()), 0);
    EXPECT_EQ(walk("*.txt", "yes"), native(Paths {"link.txt", "real.txt", "S/b.txt", "Slink/b.txt"}));
}

TEST_F(TreeWalkTest, ALinkedSourceDirectoryIsWalked)
{
    files({"real/a.txt"});
    ASSERT_EQ(::symlink("real", (dir / "src").c_str()), 0);
    EXPECT_EQ(walk("*.txt", "yes", dir / "src"), native(Paths {"src/a.txt"}));
}
#endif

TEST_F(TreeWalkTest, PathsCarryTheDirectoryTextUnchanged)
{
    files({"S/a.txt", "S/T/b.txt"});
    EXPECT_EQ(walk("*.txt", "yes", dir / "S/"), native(Paths {"S/a.txt", "S/T/b.txt"}));
    EXPECT_EQ(walk("*.txt", "yes", dir.path() + test::kSep + test::kSep + "S"),
              native(Paths {"/S/a.txt", "/S/T/b.txt"}));
    EXPECT_EQ(walk("*.txt", "yes", dir / "S/T/../."), native(Paths {"S/T/.././a.txt", "S/T/.././T/b.txt"}));
}

TEST_F(TreeWalkTest, PatternWithDirectoryPartYieldsFilesAsIfInTheWalkedDirectory)
{
    files({"docs/a.txt", "docs/b.doc", "S/docs/c.txt", "S/x.txt"});
    EXPECT_EQ(walk(native("docs/*.txt"), "yes"), native(Paths {"a.txt", "S/c.txt"}));
    EXPECT_EQ(walk(native("docs/*.txt"), "no"), native(Paths {"a.txt"}));
}

TEST_F(TreeWalkTest, NonUtf8NamesAreWalkedByteExact)
{
    const std::string name = "caf\xe9\xff.txt";
    const std::string sub = "d\xe8r";
    test::writeFile(dir / name, "x");
    test::writeFile(dir / (sub + "/" + name), "y");
    EXPECT_EQ(walk("*.txt", "yes"), native(Paths {name, sub + "/" + name}));
    EXPECT_EQ(walk("caf?\xff.TXT", "yes"), native(Paths {name, sub + "/" + name}));
}

TEST_F(TreeWalkTest, StopRequestedAtTheStartVisitsNothing)
{
    files({"a.txt", "S/b.txt"});
    stop.request_stop();
    EXPECT_EQ(walk("*.txt", "yes"), Paths {});
}

TEST_F(TreeWalkTest, StopDuringTheWalkEndsEnteringButFinishesRunningPasses)
{
    files({"a.txt", "b.txt", "f.doc", "S/c.txt", "T/d.txt", "S/e.doc"});
    Paths out;
    WalkFileList(
        set("*.txt;*.doc", "yes"),
        [&](const std::string& path) {
            out.push_back(relative(path));
            stop.request_stop(); // as the Stop button would, while the walk runs
        },
        stop.get_token());
    // The top directory finishes both patterns; no subdirectory is entered.
    EXPECT_EQ(out, native(Paths {"a.txt", "b.txt", "f.doc"}));
}

TEST_F(TreeWalkTest, EndingAnInvocationLetsTheOnesAboveCarryOn)
{
    files({"a.txt", "z.txt", "S/s1.txt", "S/s2.txt", "S/Deep/d.txt", "T/t.txt", "a.doc", "S/s.doc"});
    Paths out;
    WalkTree(dir.path(), "*.txt;*.doc", "yes", [&](const std::string& path) {
        out.push_back(relative(path));
        return relative(path) == native("S/s1.txt") ? WalkAction::EndInvocation : WalkAction::Continue;
    });
    // S's walk with "*.txt" ends at s1.txt (so neither s2.txt nor Deep); the top
    // directory carries on with T and with "*.doc", which walks S again.
    EXPECT_EQ(out, native(Paths {"a.txt", "z.txt", "S/s1.txt", "T/t.txt", "a.doc", "S/s.doc"}));

    out.clear();
    WalkTree(dir.path(), "*.txt;*.doc", "yes", [&](const std::string& path) {
        out.push_back(relative(path));
        return relative(path) == "a.txt" ? WalkAction::EndInvocation : WalkAction::Continue;
    });
    // Ending the top invocation ends the walk, remaining patterns included.
    EXPECT_EQ(out, native(Paths {"a.txt"}));
}

TEST_F(TreeWalkTest, EndingTheWalkEndsEveryInvocation)
{
    files({"a.txt", "z.txt", "S/s1.txt", "S/s2.txt", "S/Deep/d.txt", "T/t.txt", "a.doc", "S/s.doc"});
    // Where the visitor ends the walk: nothing after it is visited, in the same
    // directory, in the directories above, or for the patterns still to come.
    const struct {
        const char* at;
        Paths visited;
    } cases[] = {
        {"a.txt", {"a.txt"}},
        {"S/s1.txt", {"a.txt", "z.txt", "S/s1.txt"}},
        {"S/Deep/d.txt", {"a.txt", "z.txt", "S/s1.txt", "S/s2.txt", "S/Deep/d.txt"}},
        {"a.doc", {"a.txt", "z.txt", "S/s1.txt", "S/s2.txt", "S/Deep/d.txt", "T/t.txt", "a.doc"}},
        {"S/s.doc", {"a.txt", "z.txt", "S/s1.txt", "S/s2.txt", "S/Deep/d.txt", "T/t.txt", "a.doc", "S/s.doc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        Paths out;
        WalkTree(dir.path(), "*.txt;*.doc", "yes", [&](const std::string& path) {
            out.push_back(relative(path));
            return relative(path) == native(c.at) ? WalkAction::EndWalk : WalkAction::Continue;
        });
        EXPECT_EQ(out, native(c.visited));
    }
}

TEST_F(TreeWalkTest, DirectoriesThatVanishOrChangeDuringTheWalk)
{
    // While the walk runs (the visitor stands for another program at work
    // between two entries), the tree changes under it: a subdirectory that was listed
    // but not yet entered disappears, the directory being walked disappears
    // with its own subdirectory, and a listed file becomes a directory.
    files({"a.txt", "b.txt", "Gone/g.txt", "S/s1.txt", "S/s2.txt", "S/Deep/d.txt", "T/t.txt"});
    Paths out;
    WalkFileList(set("*.txt", "yes"), [&](const std::string& path) {
        const std::string rel = relative(path);
        out.push_back(rel);
        if (rel == "a.txt") {
            test::removeTree(dir / "Gone");
            test::removeTree(dir / "b.txt");
            test::makeDirs(dir / "b.txt/inner.txt");
        }
        if (rel == native("S/s1.txt"))
            test::removeTree(dir / "S");
    });
    // Files already listed are still delivered (the run reports them gone when
    // it comes to them); nothing below a vanished directory, nothing inside a
    // file that turned into a directory; the walk goes on with what remains.
    EXPECT_EQ(out, native(Paths {"a.txt", "b.txt", "S/s1.txt", "S/s2.txt", "T/t.txt"}));
}

TEST_F(TreeWalkTest, ABackupInsideTheSourceIsNotEntered)
{
    // Only the backup root (the destination plus the source's name) is left
    // out; the user's other files in the destination are walked.
    files({"src/a.txt", "src/keep/k.txt", "src/backup/src/old.txt", "src/backup/x.txt"});
    const std::string source = dir / "src";
    destination = dir / "src/backup";
    EXPECT_EQ(walk("*.txt", "yes", source), native(Paths {"src/a.txt", "src/backup/x.txt", "src/keep/k.txt"}));

    // The destination names the directory through other text.
    destination = dir / "src/keep/../backup/";
    EXPECT_EQ(walk("*.txt", "yes", source), native(Paths {"src/a.txt", "src/backup/x.txt", "src/keep/k.txt"}));

    // Elsewhere nothing is skipped.
    destination = dir.path();
    EXPECT_EQ(walk("*.txt", "yes", source),
              native(Paths {"src/a.txt", "src/backup/x.txt", "src/backup/src/old.txt", "src/keep/k.txt"}));
}

TEST_F(TreeWalkTest, DestinationEqualToSourceSkipsOnlyTheBackupFolder)
{
    files({"docs/a.txt", "docs/S/b.txt", "docs/docs/a.txt", "docs/docs/S/b.txt"});
    destination = dir / "docs";
    EXPECT_EQ(walk("*.txt", "yes", dir / "docs"), native(Paths {"docs/a.txt", "docs/S/b.txt"}));
}

TEST_F(TreeWalkTest, ASourceInsideItsDestinationIsWalked)
{
    // The folder dst/src is mirrored into is the source itself: never skipped.
    files({"dst/src/a.txt", "dst/src/S/b.txt"});
    destination = dir / "dst";
    EXPECT_EQ(walk("*.txt", "yes", dir / "dst/src"), native(Paths {"dst/src/a.txt", "dst/src/S/b.txt"}));
}

TEST_F(TreeWalkTest, BackupDirectoriesAreTheBackupRootsThatExist)
{
    test::makeDirs(dir / "data");
    EXPECT_TRUE(BackupDirectoriesOf(dir / "data", dir / "data").empty()); // no backup folder yet
    test::makeDirs(dir / "data/data");
    const auto ids = BackupDirectoriesOf(dir / "data", dir / "data");
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], *platform::directoryId(dir / "data/data"));
    EXPECT_TRUE(BackupDirectoriesOf(dir / "data", "").empty());
}

TEST_F(TreeWalkTest, OtherSetsBackupsInsideTheSourceAreNotEntered)
{
    // Another set of the set file backs up elsewhere into a folder inside
    // this source: its backup is not this set's file.
    files({"src/a.txt", "src/store/photos/p.txt", "src/store/own.txt", "photos/p.txt"});
    BackupSet set;
    set.source = dir / "src";
    set.destination = dir / "elsewhere";
    set.filter = "*.txt";
    set.sub = "yes";
    set.otherSets = {{dir / "photos", dir / "src/store"}};
    std::vector<std::string> out;
    WalkFileList(set, [&](const std::string& path) { out.push_back(path.substr(dir.path().size() + 1)); });
    EXPECT_EQ(out, native(Paths {"src/a.txt", "src/store/own.txt"}));
}

} // namespace
} // namespace arvento
