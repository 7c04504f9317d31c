// The copy step's file operations on real files.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/copy_files.h"
#include "support/temp_dir.h"

namespace arvento::platform {
namespace {

using test::TempDir;

TEST(SourceFile, OpensRegularFilesOnlyAndNeverWaits)
{
    TempDir dir;
    test::writeFile(dir / "f", "12345");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0); // no writer: a blocking open would hang
    test::makeDirs(dir / "d");

    SourceFile in;
    EXPECT_FALSE(in.open(dir / "fifo"));
    EXPECT_FALSE(in.open(dir / "d"));
    EXPECT_FALSE(in.open(dir / "missing"));
    EXPECT_EQ(in.error(), ENOENT);
    ASSERT_TRUE(in.open(dir / "f"));
    EXPECT_EQ(in.size(), 5);
    char buffer[16];
    EXPECT_EQ(in.read(buffer, sizeof buffer), 5);
    EXPECT_EQ(in.read(buffer, sizeof buffer), 0);
}

TEST(BackupTarget, KindOfWhatStandsAtThePath)
{
    TempDir dir;
    test::writeFile(dir / "rw", "x");
    test::writeFile(dir / "ro", "x");
    ASSERT_EQ(::chmod((dir / "ro").c_str(), 0444), 0);
    test::writeFile(dir / "owner-write-only", "x");
    ASSERT_EQ(::chmod((dir / "owner-write-only").c_str(), 0200), 0);
    test::makeDirs(dir / "d");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);

    EXPECT_EQ(backupTarget(dir / "missing"), BackupTarget::Missing);
    EXPECT_EQ(backupTarget(dir / "rw"), BackupTarget::Replaceable);
    EXPECT_EQ(backupTarget(dir / "owner-write-only"), BackupTarget::Replaceable);
    EXPECT_EQ(backupTarget(dir / "ro"), BackupTarget::Blocked);
    EXPECT_EQ(backupTarget(dir / "d"), BackupTarget::Blocked);
    EXPECT_EQ(backupTarget(dir / "fifo"), BackupTarget::Blocked);
}

TEST(NewCopy, TemporaryUntilCommittedAndRemovedOnEveryFailure)
{
    TempDir dir;
    std::string temp;
    {
        NewCopy copy;
        ASSERT_TRUE(copy.create(dir.path()));
        temp = copy.temporaryPath();
        EXPECT_EQ(temp.rfind(dir.path() + "/.~arvento-", 0), 0u);
        EXPECT_TRUE(isCopyLeftoverName(temp.substr(dir.path().size() + 1)));
        EXPECT_TRUE(copy.write("abc", 3));
        EXPECT_TRUE(test::exists(temp));
    } // abandoned
    EXPECT_FALSE(test::exists(temp));

    // A rename that fails (a non-empty directory at the target) leaves nothing behind.
    test::writeFile(dir / "target/inside", "x");
    NewCopy copy;
    ASSERT_TRUE(copy.create(dir.path()));
    temp = copy.temporaryPath();
    EXPECT_FALSE(copy.commit(dir / "target"));
    EXPECT_NE(copy.error(), 0);
    EXPECT_FALSE(test::exists(temp));

    NewCopy good;
    ASSERT_TRUE(good.create(dir.path()));
    ASSERT_TRUE(good.write("hello", 5));
    ASSERT_TRUE(good.setAge(ageFromUtc(1600000000, currentUtcOffset())));
    ASSERT_TRUE(good.flushData());
    ASSERT_TRUE(good.commit(dir / "out"));
    EXPECT_EQ(test::readFile(dir / "out"), "hello");
    EXPECT_EQ(test::mtimeOf(dir / "out"), 1600000000);

    EXPECT_FALSE(NewCopy().create(dir / "out/under-a-file"));
}

// A directory whose path is exactly `length` bytes long, made of names of
// at most 200 bytes below base.
std::string deepDirectory(const std::string& base, std::size_t length)
{
    std::string path = base;
    while (path.size() < length) {
        const std::size_t left = length - path.size() - 1; // after the separator
        // Never leave a single byte for a last name of its own.
        const std::size_t name = left <= 200 ? left : std::min<std::size_t>(200, left - 2);
        path += '/' + std::string(name, 'd');
    }
    test::makeDirs(path);
    return path;
}

TEST(NewCopy, ATargetThatFitsThePathLimitIsWrittenWhateverTheTemporaryNamesLength)
{
    TempDir dir;
    // The target path takes every byte the platform allows; the temporary
    // file's own name is longer than the target's.
    const std::string deep = deepDirectory(dir.path(), PATH_MAX - 1 - 2);
    const std::string target = deep + "/a";
    ASSERT_EQ(target.size(), std::size_t(PATH_MAX - 1));
    NewCopy copy;
    ASSERT_TRUE(copy.create(deep)) << osErrorText(copy.error());
    ASSERT_TRUE(copy.write("abc", 3));
    ASSERT_TRUE(copy.commit(target)) << osErrorText(copy.error());
    EXPECT_EQ(test::readFile(target), "abc");

    // One byte more is beyond the limit: refused, and nothing is left behind.
    NewCopy tooLong;
    ASSERT_TRUE(tooLong.create(deep));
    EXPECT_FALSE(tooLong.commit(deep + "/ab"));
    EXPECT_EQ(tooLong.error(), ENAMETOOLONG);
    std::vector<std::string> names;
    if (DIR* d = ::opendir(deep.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (e->d_name[0] != '.' || isCopyLeftoverName(e->d_name))
                names.emplace_back(e->d_name);
        ::closedir(d);
    }
    EXPECT_EQ(names, std::vector<std::string> {"a"});
}

TEST(CopyLeftovers, OnlyOurOwnNames)
{
    const std::pair<const char*, bool> names[] = {
        {".~arvento-Ab3xY9", true},   {".~arvento-000000", true},  {".~arvento-Ab3xY", false},
        {".~arvento-Ab3xY9z", false}, {".~arvento-Ab3x-9", false}, {"~arvento-Ab3xY9", false},
        {"a.txt", false},
    };
    for (const auto& [name, ours] : names)
        EXPECT_EQ(isCopyLeftoverName(name), ours) << name;
}

TEST(SyncFileSystem, ReportsWhatStopsIt)
{
    TempDir dir;
    test::writeFile(dir / "file", "x");
    EXPECT_EQ(syncFileSystem(dir.path()), 0);
    EXPECT_EQ(syncFileSystem(dir / "file/below"), ENOTDIR);
    EXPECT_EQ(osErrorText(ENOTDIR), "Not a directory");
}

} // namespace
} // namespace arvento::platform
