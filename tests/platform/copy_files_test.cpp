// The copy step's file operations on real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/copy_files.h"
#include "support/temp_dir.h"

namespace arvento::platform {
namespace {

using test::TempDir;

// A call of the platform layer that did not fail; the OS's words when it did.
testing::AssertionResult noFailure(const OsError& error)
{
    if (!error)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << osErrorText(error.code) << " (" << error.code << ") at " << error.path;
}

TEST(SourceFile, OpensRegularFilesOnlyAndNeverWaits)
{
    TempDir dir;
    test::writeFile(dir / "f", "12345");
    ASSERT_TRUE(test::makeSpecial(dir / "fifo")); // a FIFO without writer: a blocking open would hang
    test::makeDirs(dir / "d");

    SourceFile in;
    EXPECT_NE(in.open(dir / "fifo").code, 0);
    EXPECT_NE(in.open(dir / "d").code, 0);
    const OsError missing = in.open(dir / "missing");
    EXPECT_EQ(missing.code, test::kMissingFileError);
    EXPECT_EQ(missing.path, dir / "missing");
    EXPECT_EQ(in.error().code, test::kMissingFileError);
    ASSERT_TRUE(noFailure(in.open(dir / "f")));
    EXPECT_EQ(in.size(), 5);
    char buffer[16];
    EXPECT_EQ(in.read(buffer, sizeof buffer), 5);
    EXPECT_EQ(in.read(buffer, sizeof buffer), 0);
}

// What is in a backup folder held open, found and made by name; a link
// standing for a folder or a copy is never gone through. `top` holds "sub", a
// folder, "file", 5 bytes, and "dirlink", a link to a folder holding "g".
void checkFolderEntries(const std::string& top)
{
    BackupFolder folder;
    ASSERT_TRUE(noFailure(folder.open(top)));
    EXPECT_EQ(folder.path(), top);

    BackupFolder below;
    EXPECT_TRUE(noFailure(below.openBelow(folder, "sub")));
    EXPECT_EQ(below.path(), top + test::kSep + "sub");
    const SourcePermissions none;
    EXPECT_FALSE(directoryExists(top + test::kSep + "new"));
    EXPECT_TRUE(noFailure(below.openBelow(folder, "new", &none)));
    EXPECT_TRUE(directoryExists(top + test::kSep + "new"));
    // Each refusal names the entry below the folder; a link where a backup
    // folder goes is refused, also when it would be made.
    struct Refused {
        const char* name;
        const SourcePermissions* create;
        bool link;
    };
    const Refused refused[] = {
        {"file", nullptr, false},   {"file", &none, false},   {"missing", nullptr, false},
        {"dirlink", nullptr, true}, {"dirlink", &none, true},
    };
    for (const Refused& r : refused) {
        const OsError error = below.openBelow(folder, r.name, r.create);
        EXPECT_NE(error.code, 0) << r.name;
        EXPECT_EQ(error.code == kLinkRefusal, r.link) << r.name;
        EXPECT_EQ(error.path, top + test::kSep + r.name) << r.name;
        EXPECT_FALSE(below.isOpen()) << r.name;
    }
    EXPECT_FALSE(directoryExists(top + test::kSep + "missing"));

    EXPECT_EQ(lookInFolder(folder, "file").target, BackupTarget::Replaceable);
    EXPECT_EQ(lookInFolder(folder, "file").info.size, 5);
    EXPECT_EQ(lookInFolder(folder, "missing").target, BackupTarget::Missing);
    EXPECT_EQ(lookInFolder(folder, "sub").target, BackupTarget::Blocked);
    EXPECT_EQ(lookInFolder(folder, "dirlink").target, BackupTarget::Link);

    // A copy made and put in place by its name in the folder.
    ASSERT_TRUE(noFailure(below.openBelow(folder, "sub")));
    NewCopy copy;
    ASSERT_TRUE(noFailure(copy.create(below)));
    ASSERT_TRUE(noFailure(copy.write("abc", 3)));
    ASSERT_TRUE(noFailure(copy.setAge(ageFromUtc(1600000000, currentUtcOffset()))));
    ASSERT_TRUE(noFailure(copy.commit(below.path() + test::kSep + "copy")));
    EXPECT_EQ(test::readFile(top + test::kSep + "sub" + test::kSep + "copy"), "abc");
    EXPECT_EQ(test::mtimeOf(top + test::kSep + "sub" + test::kSep + "copy"), 1600000000);
    EXPECT_EQ(test::namesIn(top + test::kSep + "sub"), std::vector<std::string> {"copy"});
    // One that fails leaves nothing behind.
    {
        NewCopy dropped;
        ASSERT_TRUE(noFailure(dropped.create(below)));
        ASSERT_TRUE(noFailure(dropped.write("x", 1)));
    }
    EXPECT_EQ(test::namesIn(top + test::kSep + "sub"), std::vector<std::string> {"copy"});
    // Written over in place by its name; never through a link.
    NewCopy over;
    ASSERT_TRUE(noFailure(over.openInPlace(below, "copy")));
    ASSERT_TRUE(noFailure(over.write("de", 2)));
    ASSERT_TRUE(noFailure(over.commit(below.path() + test::kSep + "copy")));
    EXPECT_EQ(test::readFile(top + test::kSep + "sub" + test::kSep + "copy"), "de");
    EXPECT_NE(over.openInPlace(folder, "dirlink").code, 0);
}

#ifndef _WIN32
TEST(BackupFolder, EntriesByNameAndNoLinkGoneThrough)
{
    TempDir dir;
    const std::string top = dir / "top";
    test::writeFile(top + "/file", "12345");
    test::makeDirs(top + "/sub");
    test::writeFile(dir / "elsewhere/g", "123");
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (top + "/dirlink").c_str()), 0);
    checkFolderEntries(top);
    // A link to a file where a folder or a copy goes.
    ASSERT_EQ(::symlink((top + "/file").c_str(), (top + "/filelink").c_str()), 0);
    BackupFolder folder;
    ASSERT_TRUE(noFailure(folder.open(top)));
    BackupFolder below;
    const OsError link = below.openBelow(folder, "filelink");
    EXPECT_EQ(link.code, kLinkRefusal);
    EXPECT_EQ(link.path, top + "/filelink");
    EXPECT_EQ(lookInFolder(folder, "filelink").target, BackupTarget::Link);
    NewCopy over;
    EXPECT_NE(over.openInPlace(folder, "filelink").code, 0);
    EXPECT_EQ(test::readFile(top + "/file"), "12345");
    EXPECT_EQ(test::readFile(dir / "elsewhere/g"), "123");
}
#else
TEST(BackupFolder, EntriesByNameAndNoJunctionOrLinkGoneThrough)
{
    // The link is made by the Windows leg (top/dirlink -> ../elsewhere): Wine
    // cannot make one, and shows a link to a file as the plain file.
    const char* drive = std::getenv("ARVENTO_TEST_LINKS");
    if (!drive || !*drive)
        GTEST_SKIP() << "no drive with links (the Windows leg makes one)";
    const std::string base = std::string(drive) + "\\folder-links\\";
    // What an earlier run of the test made (the links stay).
    test::removeTree(base + "top\\new");
    test::removeTree(base + "top\\sub");
    test::writeFile(base + "top\\file", "12345");
    test::makeDirs(base + "top\\sub");
    test::writeFile(base + "elsewhere\\g", "123");
    checkFolderEntries(base + "top");
    EXPECT_EQ(test::namesIn(base + "elsewhere"), std::vector<std::string> {"g"});
}
#endif

TEST(SourceFile, ReadWholeGivesTheBytesItHadWhenOpenedAndLetsGoOfTheFile)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string content;
        std::string appended; // written after the opening
    };
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"small", "12345", ""},
        {"several chunks", std::string(3 * 4097 + 5, 'x'), ""},
#ifndef _WIN32
        {"grown after its opening: never more than it had", "abc", "defgh"},
#endif
    };
    for (const Case& c : cases) {
        const std::string path = dir / "f";
        test::writeFile(path, c.content);
        SourceFile in;
        ASSERT_TRUE(noFailure(in.open(path))) << c.name;
        if (!c.appended.empty())
            test::writeFile(path, c.content + c.appended);
        ASSERT_TRUE(noFailure(in.readWhole())) << c.name;
        EXPECT_TRUE(in.isReadWhole()) << c.name;
        // Moved as a source read ahead is, to the copy step.
        SourceFile moved = std::move(in);
        EXPECT_EQ(moved.size(), static_cast<std::int64_t>(c.content.size())) << c.name;
        EXPECT_EQ(moved.sizeNow(), moved.size()) << c.name;
        std::string got;
        char buffer[4097];
        for (std::int64_t n; (n = moved.read(buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<std::size_t>(n));
        EXPECT_EQ(got, c.content) << c.name;
        test::removeFile(path);
    }
#ifndef _WIN32
    // A file that became shorter after its opening is not read whole.
    test::writeFile(dir / "shrinks", "0123456789");
    SourceFile in;
    ASSERT_TRUE(noFailure(in.open(dir / "shrinks")));
    test::writeFile(dir / "shrinks", "01");
    EXPECT_EQ(in.readWhole().code, kEndOfFile);
    EXPECT_FALSE(in.isReadWhole());
#endif
}

#ifndef _WIN32
TEST(FileStamp, TheSameStateUntilTheFileIsWrittenReplacedOrRedated)
{
    TempDir dir;
    const std::string path = dir / "f";
    struct Case {
        const char* name;
        std::function<void()> change;
        bool same;
    };
    const std::vector<Case> cases = {
        {"untouched", [] {}, true},
        {"another time", [&] { test::setMtime(path, 1600000002); }, false},
        {"another size, its time put back",
         [&] {
             test::writeFile(path, "longer");
             test::setMtime(path, 1600000000);
         },
         false},
        {"replaced by a file of the same size and time",
         [&] {
             test::writeFile(dir / "other", "abc");
             test::setMtime(dir / "other", 1600000000);
             ASSERT_EQ(::rename((dir / "other").c_str(), path.c_str()), 0);
         },
         false},
        {"made read-only", [&] { test::setReadOnly(path, true); }, false},
    };
    for (const Case& c : cases) {
        test::writeFile(path, "abc");
        test::setMtime(path, 1600000000);
        SourceFile in;
        ASSERT_TRUE(noFailure(in.open(path))) << c.name;
        c.change();
        FileStamp looked;
        const FileInfo info = fileInfo(path, looked);
        EXPECT_EQ(info.age, fileInfo(path).age) << c.name;
        EXPECT_EQ(in.stamp().sameState(looked), c.same) << c.name;
        test::setReadOnly(path, false);
        test::removeFile(path);
    }
    // Nothing at the path: no stamp, the same state as nothing.
    FileStamp none;
    EXPECT_EQ(fileInfo(dir / "missing", none).age, kNoFile);
    EXPECT_FALSE(none.known);
    EXPECT_FALSE(none.sameState(none));
}
#endif

TEST(BackupTarget, KindOfWhatStandsAtThePath)
{
    TempDir dir;
    test::writeFile(dir / "rw", "x");
    test::writeFile(dir / "ro", "x");
    test::setReadOnly(dir / "ro", true);
    test::makeDirs(dir / "d");
    ASSERT_TRUE(test::makeSpecial(dir / "fifo"));

    EXPECT_EQ(backupTarget(dir / "missing"), BackupTarget::Missing);
    EXPECT_EQ(backupTarget(dir / "missing-dir/x"), BackupTarget::Missing);
    EXPECT_EQ(backupTarget(dir / "rw"), BackupTarget::Replaceable);
    EXPECT_EQ(backupTarget(dir / "ro"), BackupTarget::Blocked);
    EXPECT_EQ(backupTarget(dir / "d"), BackupTarget::Blocked);
    EXPECT_EQ(backupTarget(dir / "fifo"), BackupTarget::Blocked);
#ifdef _WIN32
    // Windows refuses to overwrite a hidden file; the rename would not.
    test::writeFile(dir / "hidden", "x");
    test::makeHidden(dir / "hidden");
    EXPECT_EQ(backupTarget(dir / "hidden"), BackupTarget::Blocked);
#else
    // Any write bit makes a file writable by the mode rule.
    test::writeFile(dir / "owner-write-only", "x");
    ASSERT_EQ(::chmod((dir / "owner-write-only").c_str(), 0200), 0);
    EXPECT_EQ(backupTarget(dir / "owner-write-only"), BackupTarget::Replaceable);
#endif
}

TEST(NewCopy, TemporaryUntilCommittedAndRemovedOnEveryFailure)
{
    TempDir dir;
    std::string temp;
    {
        NewCopy copy;
        ASSERT_TRUE(noFailure(copy.create(dir.path())));
        temp = copy.temporaryPath();
        EXPECT_EQ(temp.rfind(dir.path() + test::kSep + ".~arvento-", 0), 0u);
        EXPECT_TRUE(isCopyLeftoverName(temp.substr(dir.path().size() + 1)));
        EXPECT_TRUE(noFailure(copy.write("abc", 3)));
        EXPECT_TRUE(test::exists(temp));
    } // abandoned
    EXPECT_FALSE(test::exists(temp));

    // A rename that fails (a non-empty directory at the target) leaves nothing behind.
    test::writeFile(dir / "target/inside", "x");
    NewCopy copy;
    ASSERT_TRUE(noFailure(copy.create(dir.path())));
    temp = copy.temporaryPath();
    const OsError refused = copy.commit(dir / "target");
    EXPECT_NE(refused.code, 0);
    EXPECT_EQ(refused.path, dir / "target");
    EXPECT_FALSE(test::exists(temp));

    NewCopy good;
    ASSERT_TRUE(noFailure(good.create(dir.path())));
    ASSERT_TRUE(noFailure(good.write("hello", 5)));
    ASSERT_TRUE(noFailure(good.setAge(ageFromUtc(1600000000, currentUtcOffset()))));
    ASSERT_TRUE(noFailure(good.flushData()));
    ASSERT_TRUE(noFailure(good.commit(dir / "out")));
    EXPECT_EQ(test::readFile(dir / "out"), "hello");
    EXPECT_EQ(test::mtimeOf(dir / "out"), 1600000000);

    EXPECT_EQ(NewCopy().create(dir / "out/under-a-file").code, test::kBelowAFileError);
}

#ifndef _WIN32
TEST(NewCopy, ACommitIntoARemovedFolderIsTheDestinationsFailure)
{
    // Made by the folder's path, or by its name in a folder held open: either
    // way the copy is lost with its folder, the failure names the target, and
    // no file appears anywhere.
    for (const bool held : {false, true}) {
        TempDir dir;
        const std::string folderPath = dir / "backup";
        test::makeDirs(folderPath);
        BackupFolder folder;
        ASSERT_TRUE(noFailure(folder.open(folderPath)));
        NewCopy copy;
        ASSERT_TRUE(noFailure(held ? copy.create(folder) : copy.create(folderPath)));
        ASSERT_TRUE(noFailure(copy.write("abc", 3)));
        test::removeTree(folderPath);

        const OsError error = copy.commit(folderPath + "/copy");
        EXPECT_NE(error.code, 0) << held;
        EXPECT_EQ(error.path, folderPath + "/copy") << held;
        EXPECT_TRUE(copy.lost()) << held;
        EXPECT_TRUE(copy.temporaryPath().empty()) << held;
        EXPECT_TRUE(test::namesIn(dir.path()).empty()) << held;
    }
}
#endif

#ifdef _WIN32
constexpr std::size_t kPathLimit = MAX_PATH; // of the ANSI functions
constexpr int kPathTooLong = ERROR_FILENAME_EXCED_RANGE;
#else
constexpr std::size_t kPathLimit = PATH_MAX;
constexpr int kPathTooLong = ENAMETOOLONG;
#endif

// A directory whose path is exactly `length` bytes long, made of names of
// at most 200 bytes below base.
std::string deepDirectory(const std::string& base, std::size_t length)
{
    std::string path = base;
    while (path.size() < length) {
        const std::size_t left = length - path.size() - 1; // after the separator
        // Never leave a single byte for a last name of its own.
        const std::size_t name = left <= 200 ? left : std::min<std::size_t>(200, left - 2);
        path += test::kSep + std::string(name, 'd');
    }
    test::makeDirs(path);
    return path;
}

TEST(NewCopy, ATargetThatFitsThePathLimitIsWrittenWhateverTheTemporaryNamesLength)
{
    TempDir dir;
    // The target path takes every byte the platform allows; the temporary
    // file's own name is longer than the target's. (Windows keeps 12 bytes
    // of a directory's path for the names in it.)
    const std::string deep = deepDirectory(dir.path(), kPathLimit - 1 - 12);
    const std::string target = deep + test::kSep + std::string(11, 'n');
    ASSERT_EQ(target.size(), kPathLimit - 1);
    NewCopy copy;
    ASSERT_TRUE(noFailure(copy.create(deep)));
    ASSERT_GT(copy.temporaryPath().size(), target.size());
    ASSERT_TRUE(noFailure(copy.write("abc", 3)));
    ASSERT_TRUE(noFailure(copy.commit(target)));
    EXPECT_EQ(test::readFile(target), "abc");

    // One byte more is beyond the limit: refused, and nothing is left behind.
    NewCopy tooLong;
    ASSERT_TRUE(noFailure(tooLong.create(deep)));
    EXPECT_EQ(tooLong.commit(deep + test::kSep + std::string(12, 'n')).code, kPathTooLong);
    EXPECT_EQ(test::namesIn(deep), std::vector<std::string> {std::string(11, 'n')});
}

#ifndef _WIN32
TEST(OpenDescriptors, NoFailureLeavesOneOpen)
{
    // Each way a call of this layer fails after it opened something: what it
    // opened is closed again, whichever step failed.
    TempDir dir;
    test::writeFile(dir / "file", "12345");
    test::makeDirs(dir / "folder");
    ASSERT_TRUE(test::makeSpecial(dir / "fifo"));
    ASSERT_EQ(::symlink((dir / "folder").c_str(), (dir / "link").c_str()), 0);
    const auto openCount = [] { return test::namesIn("/proc/self/fd").size(); };
    const struct {
        const char* name;
        std::function<void()> fail;
    } cases[] = {
        {"a source that is no file", [&] { SourceFile().open(dir / "fifo"); }},
        {"a source that shrank",
         [&] {
             SourceFile in;
             ASSERT_TRUE(noFailure(in.open(dir / "file")));
             ASSERT_EQ(::truncate((dir / "file").c_str(), 2), 0);
             EXPECT_EQ(in.readWhole().code, kEndOfFile);
             test::writeFile(dir / "file", "12345");
         }},
        {"a link below a folder",
         [&] {
             BackupFolder top;
             ASSERT_TRUE(noFailure(top.open(dir.path())));
             BackupFolder below;
             const SourcePermissions none;
             EXPECT_EQ(below.openBelow(top, "link", &none).code, kLinkRefusal);
             EXPECT_NE(below.openBelow(top, "file", &none).code, 0);
         }},
        {"a copy that cannot be put in place",
         [&] {
             NewCopy copy;
             ASSERT_TRUE(noFailure(copy.create(dir.path())));
             EXPECT_NE(copy.commit(dir / "folder").code, 0);
         }},
        {"a copy given up before its commit",
         [&] {
             BackupFolder top;
             ASSERT_TRUE(noFailure(top.open(dir.path())));
             NewCopy copy;
             ASSERT_TRUE(noFailure(copy.create(top)));
             ASSERT_TRUE(noFailure(copy.write("abc", 3)));
         }},
    };
    for (const auto& c : cases) {
        const std::size_t before = openCount();
        c.fail();
        EXPECT_EQ(openCount(), before) << c.name;
    }
}
#endif

TEST(CopyLeftovers, OnlyOurOwnNames)
{
    const std::pair<const char*, bool> names[] = {
        {".~arvento-Ab3xY9", true},
        {".~arvento-000000", true},
        {".~arvento-Ab3xY", false},
        {".~arvento-Ab3xY9z", false},
        {".~arvento-Ab3x-9", false},
        {"~arvento-Ab3xY9", false},
        {"a.txt", false},
    };
    for (const auto& [name, ours] : names)
        EXPECT_EQ(isCopyLeftoverName(name), ours) << name;
}

TEST(SyncFileSystem, ReportsWhatStopsIt)
{
    TempDir dir;
    test::writeFile(dir / "file", "x");
    EXPECT_TRUE(noFailure(syncFileSystem(dir.path())));
    const OsError below = syncFileSystem(dir / "file/below");
    EXPECT_EQ(below.code, test::kBelowAFileError);
    EXPECT_EQ(below.path, dir / "file/below");
    EXPECT_EQ(osErrorText(test::kBelowAFileError), test::belowAFileText());
}

TEST(MakeDirectories, NamesTheFolderThatCouldNotBeMade)
{
    TempDir dir;
    EXPECT_TRUE(noFailure(makeDirectories(dir / "a/b/c")));
    EXPECT_TRUE(directoryExists(dir / "a/b/c"));
    EXPECT_TRUE(noFailure(makeDirectories(dir / "a/b/c"))); // an existing one is success

    // A file standing where a folder belongs, at each depth: the failure names
    // that file, never the folder asked for nor one above it.
    test::writeFile(dir / "a/file", "x");
    for (const char* asked : {"a/file/d", "a/file/d/e", "a/file/d/e/f"}) {
        const OsError error = makeDirectories(dir / asked);
        EXPECT_NE(error.code, 0) << asked;
        EXPECT_EQ(error.path, dir / "a/file") << asked;
    }
    EXPECT_NE(makeDirectories("").code, 0); // no path names no folder
}

TEST(EntryRefusal, TheEntryIsBlamedOnlyWhileItsDirectoryStands)
{
    TempDir dir;
    test::makeDirs(dir / "here");
#ifdef _WIN32
    const int nameRefused = ERROR_INVALID_NAME, noSpace = ERROR_DISK_FULL, tooLarge = ERROR_FILE_TOO_LARGE,
              missing = ERROR_PATH_NOT_FOUND;
#else
    const int nameRefused = EINVAL, noSpace = ENOSPC, tooLarge = EFBIG, missing = ENOENT;
    EXPECT_FALSE(isEntryRefusal(EIO, dir / "here"));
    EXPECT_FALSE(isEntryRefusal(EROFS, dir / "here"));
    EXPECT_FALSE(isEntryRefusal(ENOTCONN, dir / "here")); // a FUSE drive gone
#endif
    for (int error : {nameRefused, tooLarge, missing}) {
        EXPECT_TRUE(isEntryRefusal(error, dir / "here")) << error;
        EXPECT_FALSE(isEntryRefusal(error, dir / "gone")) << error; // the backup folder deleted
    }
    EXPECT_FALSE(isEntryRefusal(noSpace, dir / "here"));
}

TEST(LetterCase, FoldedNamesAndTheProbe)
{
    EXPECT_EQ(foldLetterCase("Index.html"), foldLetterCase("index.HTML"));
    EXPECT_NE(foldLetterCase("index.html"), foldLetterCase("index.htm"));
#ifndef _WIN32
    EXPECT_EQ(foldLetterCase("\xc3\xa9t\xc3\xa9"), "\xc3\x89T\xc3\x89"); // été
    EXPECT_EQ(foldLetterCase("caf\xe9\xff"), "CAF\xe9\xff"); // not UTF-8: kept
#endif
    TempDir dir;
    test::setMtime(dir.path(), 1600000000);
    const OsResult<bool> ignores = ignoresLetterCase(dir.path());
    ASSERT_TRUE(noFailure(ignores.error()));
    // The probe came and went without a trace, also in the folder's time.
    EXPECT_EQ(test::mtimeOf(dir.path()), 1600000000);
#ifdef _WIN32
    EXPECT_TRUE(ignores.value());
#else
    EXPECT_FALSE(ignores.value()); // the test directory's file system keeps case
#endif
    EXPECT_TRUE(test::namesIn(dir.path()).empty()); // the probe is gone
    EXPECT_TRUE(acceptsNewEntries(dir.path()));
    EXPECT_TRUE(test::namesIn(dir.path()).empty());
    const OsResult<bool> missing = ignoresLetterCase(dir / "missing");
    EXPECT_FALSE(missing.hasValue());
    EXPECT_EQ(missing.error().path, dir / "missing");
    EXPECT_FALSE(acceptsNewEntries(dir / "missing"));
}

} // namespace
} // namespace arvento::platform
