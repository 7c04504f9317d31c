/*
 * Tests how a backup set is judged: never run, a directory missing, current or not current. Each
 * test builds a source tree under data/docs and a backup tree whose copies lie below
 * destination/docs. It then calls EvaluateSetStatus, ReportSetStatus, FindChangedFile or
 * CheckSetCurrent on a BackupSet built from the same strings a set file holds. The cases pin down
 * the rules: the run date is checked before the directories, only full existing paths count, and
 * each filter pattern walks the tree in turn. A copy matches on time, within a two-second step,
 * and on size, never on content.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stop_token>
#include <string>

#include "platform/files.h"
#include "scan/backup_paths.h"
#include "status/set_status.h"
#include "support/temp_dir.h"

namespace arvento {
namespace {

using test::TempDir;

// Fixed modification time in seconds, given to source files and copies alike, so that by default
// every copy matches its source.
constexpr std::int64_t kTime = 1600000000;

class SetStatusTest : public ::testing::Test {
protected:
public:
    std::string source() const { return dir / "data/docs"; }
    std::string destination() const { return dir / "backup"; }

    // A source file and, unless told otherwise, its backup copy with the same
    // content and time.
    void sourceFile(const std::string& relative, const std::string& content = "content", std::int64_t utc = kTime)
    {
        // Each write also sets the modification time, because a copy is judged by time and size;
        // "relative" uses forward slashes and is converted to the native separator.
        const std::string path = source() + test::kSep + test::native(relative);
        test::writeFile(path, content);
        test::setMtime(path, utc);
    }
    void backupFile(const std::string& relative, const std::string& content = "content", std::int64_t utc = kTime)
    {
        // The copy of source-relative path p lies at destination/docs/p: the source's last
        // component, docs, is named again below the destination.
        const std::string path = destination() + test::native("/docs/" + relative);
        test::writeFile(path, content);
        test::setMtime(path, utc);
    }

    // The defaults take every file, subdirectories included, and a date other than the never-run
    // text, so the status depends on the trees alone.
    BackupSet set(const std::string& filter = "*.*", const std::string& sub = "yes",
                  const std::string& date = "15.12.2026 10:00:00") const
    {
        return values(source(), destination(), filter, sub, date);
    }

    // Builds a set from raw strings, so tests can pass empty, relative or missing paths just as a
    // hand-edited set file could hold them.
    static BackupSet values(const std::string& source, const std::string& destination, const std::string& filter,
                            const std::string& sub, const std::string& date)
    {
        BackupSet set;
        set.source = source;
        set.destination = destination;
        set.filter = filter;
        set.sub = sub;
        set.date = date;
        return set;
    }

    TempDir dir;
};

TEST_F(SetStatusTest, NeverRunIsDecidedBeforeTheDirectoriesAreLookedAt)
{
    BackupSet values = SetStatusTest::values(dir / "missing", dir / "missing too", "*.*", "yes", "not available");
    // Both directories are missing, yet the never-run text wins, so the date is checked first.
    EXPECT_EQ(EvaluateSetStatus(values), NeverRun);
    values.date = "not available "; // anything else counts as a run
    EXPECT_EQ(EvaluateSetStatus(values), DirectoryMissing);
    // An empty date also counts as a run; only the exact text means never run.
    values.date = "";
    EXPECT_EQ(EvaluateSetStatus(values), DirectoryMissing);
}

TEST_F(SetStatusTest, MissingDirectoriesAreBlue)
{
    test::makeDirs(source());
    test::makeDirs(destination());
    // A regular file named as a directory counts as missing, like an absent or empty path.
    test::writeFile(dir / "plain", "x");
    const struct {
        std::string source;
        std::string destination;
    } cases[] = {
        {dir / "nothing", destination()}, {source(), dir / "nothing"}, {"", destination()}, {source(), ""},
        {dir / "plain", destination()},   {source(), dir / "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.destination);
        const BackupSet set = values(c.source, c.destination, "*.*", "yes", "yesterday");
        EXPECT_EQ(EvaluateSetStatus(set), DirectoryMissing);
        // The report names the missing one, the source first.
        const SetStatusReport report = ReportSetStatus(set);
        EXPECT_EQ(report.status, DirectoryMissing);
        // Every case has one good side, so the side that differs from the real source is the
        // missing one.
        const bool sourceMissing = c.source != source();
        EXPECT_EQ(report.missing, sourceMissing ? MissingDirectory::Source : MissingDirectory::Destination);
        EXPECT_EQ(report.missingPath, sourceMissing ? c.source : c.destination);
    }
    // With both missing, the source is reported.
    const SetStatusReport both = ReportSetStatus(values(dir / "a", dir / "b", "*.*", "yes", "x"));
    EXPECT_EQ(both.missing, MissingDirectory::Source);
    EXPECT_EQ(both.missingPath, dir / "a");
}

TEST_F(SetStatusTest, APathThatIsNotFullIsMissingWhateverTheWorkingDirectoryHolds)
{
    // A hand-edited set file: relative paths that name existing directories
    // from the working directory are never taken from it.
    test::makeDirs(source());
    test::makeDirs(destination());
    const std::string before = test::currentDirectory();
    test::changeDirectory(dir.path());
    const struct {
        std::string source;
        std::string destination;
        MissingDirectory missing;
        std::string path;
    } cases[] = {
        {"src", destination(), MissingDirectory::Source, "src"},
        {source(), "dst", MissingDirectory::Destination, "dst"},
        {test::native("./src"), test::native("./dst"), MissingDirectory::Source, test::native("./src")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.destination);
        const SetStatusReport report = ReportSetStatus(values(c.source, c.destination, "*.*", "yes", "x"));
        EXPECT_EQ(report.status, DirectoryMissing);
        EXPECT_EQ(report.missing, c.missing);
        EXPECT_EQ(report.missingPath, c.path);
        // notFullPath records that the path was rejected for not being full, not merely for being
        // absent.
        EXPECT_TRUE(report.notFullPath);
    }
    // The working directory is restored before the last check, which uses an absolute missing path
    // and so must not be flagged.
    test::changeDirectory(before);
    EXPECT_FALSE(ReportSetStatus(values(dir / "gone", destination(), "*.*", "yes", "x")).notFullPath);
}

// One row of StatusOfATree: build fills the freshly emptied trees, then the set is judged with
// filter and sub.
struct TreeCase {
    const char* name;
    std::function<void(SetStatusTest&)> build;
    const char* filter;
    const char* sub;
    SetStatus expected;
};

TEST_F(SetStatusTest, StatusOfATree)
{
    // Notes on the rows: an empty or separators-only filter holds no pattern, so nothing is
    // compared; sub must be exactly "yes" to take in subdirectories, as the "Yes" row shows; files
    // only in the destination never count; content is never read when time and size agree; hidden
    // source files and folders are skipped.
    const TreeCase cases[] = {
        {"no files", [](SetStatusTest&) {}, "*.*", "yes", Current},
        {"empty filter", [](SetStatusTest& t) { t.sourceFile("a.txt"); }, "", "yes", Current},
        {"filter of separators only", [](SetStatusTest& t) { t.sourceFile("a.txt"); }, ";;", "yes", Current},
        {"filter matches no file", [](SetStatusTest& t) { t.sourceFile("a.txt"); }, "*.doc", "yes", Current},
        {"every copy equal",
         [](SetStatusTest& t) {
             t.sourceFile("a.txt");
             t.backupFile("a.txt");
             t.sourceFile("S/b.txt");
             t.backupFile("S/b.txt");
         },
         "*.*", "yes", Current},
        {"copy missing",
         [](SetStatusTest& t) {
             t.sourceFile("a.txt");
             t.backupFile("a.txt");
             t.sourceFile("b.txt");
         },
         "*.*", "yes", NotCurrent},
        {"copy missing deep below",
         [](SetStatusTest& t) {
             t.sourceFile("a.txt");
             t.backupFile("a.txt");
             t.sourceFile("S/T/b.txt");
         },
         "*.*", "yes", NotCurrent},
        {"copy missing below, subdirectories not included",
         [](SetStatusTest& t) {
             t.sourceFile("a.txt");
             t.backupFile("a.txt");
             t.sourceFile("S/b.txt");
         },
         "*.*", "Yes", Current},
        {"copy missing for a file outside the filter",
         [](SetStatusTest& t) {
             t.sourceFile("a.txt");
             t.backupFile("a.txt");
             t.sourceFile("b.doc");
         },
         "*.txt", "yes", Current},
        {"copy newer",
         [](SetStatusTest& t) {
             t.sourceFile("a.txt");
             t.backupFile("a.txt", "content", kTime + 10);
         },
         "*.*", "yes", NotCurrent},
        {"copy older",
         [](SetStatusTest& t) {
             t.sourceFile("a.txt");
             t.backupFile("a.txt", "content", kTime - 10);
         },
         "*.*", "yes", NotCurrent},
        {"copy in the same two-second step",
         [](SetStatusTest& t) {
             // Shifted by the platform's UTC offset so that, as the row expects, a source and a
             // copy one second apart fall in one two-second step.
             const std::int64_t even = kTime - platform::currentUtcOffset();
             t.sourceFile("a.txt", "content", even);
             t.backupFile("a.txt", "content", even + 1);
         },
         "*.*", "yes", Current},
        {"same age, other size",
         [](SetStatusTest& t) {
             t.sourceFile("a.txt", "content");
             t.backupFile("a.txt", "cont");
         },
         "*.*", "yes", NotCurrent},
        {"same age and size, other content (not read)",
         [](SetStatusTest& t) {
             t.sourceFile("a.txt", "content");
             t.backupFile("a.txt", "CONTENT");
         },
         "*.*", "yes", Current},
        {"files only in the destination",
         [](SetStatusTest& t) {
             t.sourceFile("a.txt");
             t.backupFile("a.txt");
             t.backupFile("deleted.txt");
             t.backupFile("S/gone.txt");
         },
         "*.*", "yes", Current},
        {"a directory where the copy should be",
         [](SetStatusTest& t) {
             t.sourceFile("a.txt");
             test::makeDirs(t.destination() + test::native("/docs/a.txt"));
         },
         "*.*", "yes", NotCurrent},
        {"hidden source file without a copy",
         [](SetStatusTest& t) {
             t.sourceFile(".a.txt");
             t.sourceFile(".S/b.txt");
             test::makeHidden(t.source() + test::native("/.a.txt"));
             test::makeHidden(t.source() + test::native("/.S"));
         },
         "*.*", "yes", Current},
        {"before 1980, copy missing", [](SetStatusTest& t) { t.sourceFile("old.txt", "x", -315619200); }, "*.*", "yes",
         NotCurrent},
        {"before 1980, copy equal",
         [](SetStatusTest& t) {
             // Times outside the range named by these rows still compare: equal times match, and a
             // missing or different copy is still found.
             t.sourceFile("old.txt", "x", -315619200);
             t.backupFile("old.txt", "x", -315619200);
         },
         "*.*", "yes", Current},
        {"before 1980, copy a year later",
         [](SetStatusTest& t) {
             t.sourceFile("old.txt", "x", 283996800);
             t.backupFile("old.txt", "x", 315532800);
         },
         "*.*", "yes", NotCurrent},
        {"after 2107, copy missing", [](SetStatusTest& t) { t.sourceFile("future.txt", "x", 7271164800); }, "*.*",
         "yes", NotCurrent},
        {"after 2107, copy equal",
         [](SetStatusTest& t) {
             t.sourceFile("future.txt", "x", 7271164800);
             t.backupFile("future.txt", "x", 7271164800);
         },
         "*.*", "yes", Current},
        {"2050 source, 2040 copy",
         [](SetStatusTest& t) {
             t.sourceFile("f.txt", "x", 2524608000);
             t.backupFile("f.txt", "x", 2208988800);
         },
         "*.*", "yes", NotCurrent},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both trees are removed and recreated for every row, so no row sees files left by the one
        // before.
        test::removeTree(dir / "data");
        test::removeTree(destination());
        test::makeDirs(source());
        test::makeDirs(destination());
        c.build(*this);
        EXPECT_EQ(EvaluateSetStatus(set(c.filter, c.sub)), c.expected);
        // CheckSetCurrent is expected to be true exactly when the status is NotCurrent.
        EXPECT_EQ(CheckSetCurrent(set(c.filter, c.sub)), c.expected == NotCurrent);
    }
}

TEST_F(SetStatusTest, TheReportNamesTheFirstChangedFileAndWhy)
{
    using D = CopyDifference;
    const struct {
        const char* name;
        std::function<void(SetStatusTest&)> build;
        const char* filter;
        const char* file; // relative to the source
        CopyDifference difference;
    } cases[] = {
        {"no copy", [](SetStatusTest& t) { t.sourceFile("a.txt"); }, "*.*", "a.txt", D::NoCopy},
        {"copy older",
         [](SetStatusTest& t) {
             t.sourceFile("a.txt");
             t.backupFile("a.txt", "content", kTime - 10);
         },
         "*.*", "a.txt", D::CopyOlder},
        {"copy newer",
         [](SetStatusTest& t) {
             t.sourceFile("a.txt");
             t.backupFile("a.txt", "content", kTime + 10);
         },
         "*.*", "a.txt", D::CopyNewer},
        {"same age, other size",
         [](SetStatusTest& t) {
             t.sourceFile("a.txt", "content");
             t.backupFile("a.txt", "cont");
         },
         "*.*", "a.txt", D::SameAgeOtherSize},
        {"a directory where the copy should be",
         [](SetStatusTest& t) {
             t.sourceFile("a.txt");
             // A directory at the copy's path is reported as no copy, not as a difference in time
             // or size.
             test::makeDirs(t.destination() + test::native("/docs/a.txt"));
         },
         "*.*", "a.txt", D::NoCopy},
        {"before 1980, copy missing", [](SetStatusTest& t) { t.sourceFile("old.txt", "x", -315619200); }, "*.*",
         "old.txt", D::NoCopy},
        {"deep below, after equal files",
         [](SetStatusTest& t) {
             t.sourceFile("a.txt");
             t.backupFile("a.txt");
             t.sourceFile("S/b.txt");
             t.backupFile("S/b.txt");
             // The source is 20 seconds newer than its copy, which the report calls CopyOlder.
             t.sourceFile("S/T/c.txt", "content", kTime + 20);
             t.backupFile("S/T/c.txt");
         },
         "*.*", "S/T/c.txt", D::CopyOlder},
        // Walk order: pattern by pattern, a directory's own files before its
        // subdirectories; the first difference is the one reported.
        {"the first in walk order",
         [](SetStatusTest& t) {
             // With filter "*.txt;*.doc", the *.txt pass finds y.txt in the top folder before
             // S/b.txt below it, and z.doc waits for the *.doc pass.
             t.sourceFile("z.doc");
             t.sourceFile("S/b.txt");
             t.sourceFile("y.txt", "content");
             t.backupFile("y.txt", "other size");
         },
         "*.txt;*.doc", "y.txt", D::SameAgeOtherSize},
        {"below before the later pattern",
         [](SetStatusTest& t) {
             t.sourceFile("a.doc");
             t.sourceFile("a.txt");
             t.backupFile("a.txt");
             // Here the source is 20 seconds older, giving CopyNewer; S/b.txt is reached in the
             // *.txt pass, before a.doc in the *.doc pass.
             t.sourceFile("S/b.txt", "content", kTime - 20);
             t.backupFile("S/b.txt");
         },
         "*.txt;*.doc", "S/b.txt", D::CopyNewer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::removeTree(dir / "data");
        test::removeTree(destination());
        test::makeDirs(source());
        test::makeDirs(destination());
        c.build(*this);
        const SetStatusReport report = ReportSetStatus(set(c.filter));
        EXPECT_EQ(report.status, NotCurrent);
        // The path is relative to the source and uses native separators.
        EXPECT_EQ(report.changed.path, test::native(c.file));
        EXPECT_EQ(report.changed.difference, c.difference);
        // FindChangedFile must agree with the report on which file comes first.
        const std::optional<ChangedFile> found = FindChangedFile(set(c.filter));
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->path, test::native(c.file));
    }
}

TEST_F(SetStatusTest, TheChangedFileIsRelativeToTheSourceAsWritten)
{
    test::makeDirs(destination());
    // The destination has no docs folder, so S/a.txt has no copy.
    sourceFile("S/a.txt");
    // A trailing separator on the source makes no difference.
    for (const std::string& text : {source(), source() + test::kSep}) {
        SCOPED_TRACE(text);
        const SetStatusReport report = ReportSetStatus(values(text, destination(), "*.*", "yes", "x"));
        EXPECT_EQ(report.status, NotCurrent);
        // The relative path must not begin with a separator when the source ends in one.
        EXPECT_EQ(report.changed.path, test::native("S/a.txt"));
    }
}

TEST_F(SetStatusTest, StopRequestedGivesCurrent)
{
    test::makeDirs(destination());
    sourceFile("a.txt");
    std::stop_source stopped;
    // A stop already requested ends the check with Current rather than NotCurrent, although a.txt
    // has no copy.
    stopped.request_stop();
    EXPECT_EQ(EvaluateSetStatus(set(), stopped.get_token()), Current);
    // A token that is never stopped lets the same set reach NotCurrent.
    EXPECT_EQ(EvaluateSetStatus(set(), std::stop_source().get_token()), NotCurrent);
}

TEST_F(SetStatusTest, AChangedSetBeforeDoesNotCarryOver)
{
    test::makeDirs(destination());
    sourceFile("a.txt");
    EXPECT_EQ(EvaluateSetStatus(set()), NotCurrent);
    // Adding the missing copy turns the next call Current: no result is kept from the earlier
    // call.
    backupFile("a.txt");
    EXPECT_EQ(EvaluateSetStatus(set()), Current);
}

TEST_F(SetStatusTest, SpecialFilesAreNeverOpened)
{
    test::makeDirs(destination());
    sourceFile("a.txt");
    backupFile("a.txt");
    // The test stops here if the platform cannot create the special file.
    ASSERT_TRUE(test::makeSpecial(source() + test::native("/pipe.txt")));
    ASSERT_TRUE(test::makeSpecial(destination() + test::native("/docs/b.txt")));
    sourceFile("b.txt");
    // Would block for ever if either FIFO were opened for reading.
    EXPECT_EQ(EvaluateSetStatus(set()), NotCurrent);
}

TEST_F(SetStatusTest, NonUtf8NamesMapByteExact)
{
    test::makeDirs(destination());
    // The name holds bytes that are not valid UTF-8; the status check must find the copy under
    // exactly the same bytes.
    const std::string name = "r\xe9sum\xe9\xff.txt";
    sourceFile("d\xe8r/" + name);
    EXPECT_EQ(EvaluateSetStatus(set()), NotCurrent);
    backupFile("d\xe8r/" + name);
    EXPECT_EQ(EvaluateSetStatus(set()), Current);
}

TEST_F(SetStatusTest, BackupInsideTheSourceDoesNotMakeTheSetRed)
{
    // Destination below the source: the backup tree must not be walked as
    // part of the source (its files have no copies of their own).
    const std::string src = dir / "src";
    test::writeFile(src + test::native("/a.txt"), "x");
    // The copy of src/a.txt lies at src/backup/src/a.txt; if the backup folder were walked as
    // source, that copy would need a copy of its own and would turn the set red.
    test::writeFile(src + test::native("/backup/src/a.txt"), "x");
    test::setMtime(src + test::native("/a.txt"), kTime);
    test::setMtime(src + test::native("/backup/src/a.txt"), kTime);
    EXPECT_EQ(EvaluateSetStatus(values(src, src + test::native("/backup"), "*.*", "yes", "run")), Current);

    // Destination equal to the source: the copies lie in src/src.
    test::writeFile(src + test::native("/src/a.txt"), "x");
    test::setMtime(src + test::native("/src/a.txt"), kTime);
    test::removeTree(src + test::native("/backup"));
    // With the destination equal to the source, src/src holds the copies; if it were walked as
    // source, src/src/a.txt would need src/src/src/a.txt.
    EXPECT_EQ(EvaluateSetStatus(values(src, src, "*.*", "yes", "run")), Current);
}

TEST_F(SetStatusTest, CheckSetCurrentWalksWithTheSetsFilter)
{
    test::makeDirs(destination());
    sourceFile("S/a.txt");
    backupFile("S/a.txt");
    sourceFile("S/b.txt");
    // Filter "a.txt" takes only S/a.txt, which has a copy; "*.txt" also takes S/b.txt, which has
    // none.
    EXPECT_FALSE(CheckSetCurrent(set("a.txt")));
    EXPECT_TRUE(CheckSetCurrent(set("*.txt")));
}

} // namespace
} // namespace arvento

namespace arvento {
namespace {

TEST_F(SetStatusTest, AcrossManyFilesTheFirstDifferenceInWalkOrderIsReported)
{
    // Enough files that the backup side works through several batches while
    // the walk goes on; differences late in the walk, and several of them.
    struct Case {
        std::vector<int> changed; // file numbers whose copy is older
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{599}, "d05/f099.txt"},
        {{400, 150, 599}, "d01/f050.txt"},
        {{0}, "d00/f000.txt"},
    };
    // Numbers files 0 to 599 at 100 per folder: 150 gives d01/f050.txt and 599 gives d05/f099.txt.
    const auto nameOf = [](int i) {
        char name[32];
        std::snprintf(name, sizeof name, "d%02d/f%03d.txt", i / 100, i % 100);
        return std::string(name);
    };
    // Every file starts with an equal copy, so only the copies a case ages can differ.
    for (int i = 0; i < 600; ++i) {
        sourceFile(nameOf(i));
        backupFile(nameOf(i));
    }
    // In {400, 150, 599}, 150 comes first in walk order, so d01/f050.txt is reported whatever
    // order the case lists them in.
    for (const Case& c : cases) {
        for (const int i : c.changed)
            test::setMtime(destination() + test::native("/docs/" + nameOf(i)), kTime - 10);
        const std::optional<ChangedFile> found = FindChangedFile(set());
        // A case with no aged copies finds nothing, which is compared as an empty path.
        EXPECT_EQ(found ? found->path : std::string(), test::native(c.expected));
        if (found) {
            EXPECT_EQ(found->difference, CopyDifference::CopyOlder);
        }
        // Restoring the aged copies keeps each case independent of the ones before.
        for (const int i : c.changed)
            test::setMtime(destination() + test::native("/docs/" + nameOf(i)), kTime);
    }
}

} // namespace
} // namespace arvento
