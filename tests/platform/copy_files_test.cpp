// The copy step's file operations on real files.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/copy_files.h"
#include "support/temp_dir.h"

namespace arvento::platform {
namespace {

using test::TempDir;

TEST(SourceFile, OpensRegularFilesOnlyAndNeverWaits)
{
    TempDir dir;
    test::writeFile(dir / "f", "12345");
    ASSERT_TRUE(test::makeSpecial(dir / "fifo")); // a FIFO without writer: a blocking open would hang
    test::makeDirs(dir / "d");

    SourceFile in;
    EXPECT_FALSE(in.open(dir / "fifo"));
    EXPECT_FALSE(in.open(dir / "d"));
    EXPECT_FALSE(in.open(dir / "missing"));
    EXPECT_EQ(in.error(), test::kMissingFileError);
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
        ASSERT_TRUE(copy.create(dir.path()));
        temp = copy.temporaryPath();
        EXPECT_EQ(temp.rfind(dir.path() + test::kSep + ".~arvento-", 0), 0u);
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
    EXPECT_EQ(syncFileSystem(dir / "file/below"), test::kBelowAFileError);
    EXPECT_EQ(osErrorText(test::kBelowAFileError), test::belowAFileText());
}

} // namespace
} // namespace arvento::platform
