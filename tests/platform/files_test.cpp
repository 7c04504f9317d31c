/*
 * Checks the file-system helpers against files built in a temporary directory: sizes and ages
 * through fileInfo, FileInfoReader and the single-value calls, existence and read-only checks,
 * conversions between UTC seconds and the even-second local age, setting ages, directory creation,
 * free space and directory identity. Each test builds its own TempDir, so no test sees another's
 * files. Tests that depend on the time zone switch it through a ZoneGuard and skip when it cannot
 * be set. Symbolic links are made only on POSIX; the Windows link test needs a prepared drive
 * named in the environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winioctl.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/files.h"
#include "support/temp_dir.h"

namespace arvento {
namespace {

using platform::FileAge;
using platform::kNoFile;
using test::TempDir;
using test::ZoneGuard;

// Rounds down to an even number, negatives included, because two's complement keeps the low bit: 7
// gives 6, and -1 gives -1 - 1 = -2. It models the two-second steps of a file age.
std::int64_t floorEven(std::int64_t v)
{
    return v - (v & 1);
}

// Makes a sparse file of the size.
bool setSize(const std::string& path, std::int64_t size)
{
#ifdef _WIN32
    // Opens only an existing file, for writing; if it cannot be opened, false is returned and the
    // size is left alone.
    const HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD ignored = 0;
    ::DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER at;
    at.QuadPart = size;
    // Both moving the pointer to the size and ending the file there must succeed; the handle is
    // closed in either case.
    const bool ok = ::SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(h);
    ::CloseHandle(h);
    return ok;
#else
    // truncate extends the file to the size, and the added bytes read as zeros.
    return ::truncate(path.c_str(), size) == 0;
#endif
}

TEST(FileInfo, OnlyRegularFilesHaveAgeAndSize)
{
    TempDir dir;
    test::writeFile(dir / "file.txt", "hello");
    test::writeFile(dir / "empty", "");
    test::writeFile(dir / ".hidden", "hid");
    test::makeHidden(dir / ".hidden");
    test::makeDirs(dir / "sub");
    ASSERT_TRUE(test::makeSpecial(dir / "fifo"));

    struct Case {
        const char* name;
        std::int64_t size; // -1: no file
    };
    // A size of -1 marks a path that is no regular file: a directory with or without a trailing
    // separator, a FIFO, a path below a regular file, or a wildcard pattern.
    std::vector<Case> cases = {
        {"file.txt", 5}, {"empty", 0}, {".hidden", 3}, {"missing", -1},
        {"sub", -1},     {"sub/", -1}, {"fifo", -1},   {"file.txt/x", -1}, // below a regular file
        {"file.*", -1}, // a search pattern names no file
    };
#ifndef _WIN32
    // A link to a regular file is followed and reports the target's five bytes; a dangling link
    // and a link to a directory report no file.
    ASSERT_EQ(::symlink("file.txt", (dir / "link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
    ASSERT_EQ(::symlink("sub", (dir / "dirlink").c_str()), 0);
    cases.insert(cases.end(), {{"link", 5}, {"dangling", -1}, {"dirlink", -1}});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        const platform::FileInfo info = platform::fileInfo(path);
        EXPECT_EQ(info.size, c.size);
        EXPECT_EQ(platform::fileSize(path), c.size);
        // The age is kNoFile exactly when the size is negative, and fileSize and fileAge must give
        // the same answers as fileInfo.
        EXPECT_EQ(info.age == kNoFile, c.size < 0);
        EXPECT_EQ(platform::fileAge(path), info.age);
    }
    EXPECT_EQ(platform::fileInfo("").age, kNoFile);
}

// A walk asks about many paths in a row; the reader must answer exactly as
// fileInfo() does whatever the path and whatever came before it.
TEST(FileInfoReader, AnswersAsFileInfoForEveryPathInAnyOrder)
{
    TempDir dir;
    test::writeFile(dir / "a/one.txt", "hello");
    test::writeFile(dir / "a/two.txt", "hi");
    test::writeFile(dir / "b/one.txt", "other size");
    test::makeDirs(dir / "a/sub");
    ASSERT_TRUE(test::makeSpecial(dir / "a/special"));

    const std::string sep(1, test::kSep);
    // The list repeats paths, jumps between directories and mixes spellings: doubled separators,
    // '.', '..', a trailing separator, the bare root, a relative path, an empty path and an
    // embedded NUL. Whatever the reader keeps from one read must not change the next answer.
    std::vector<std::string> paths = {
        dir / "a/one.txt",
        dir / "a/two.txt",
        dir / "b/one.txt",
        dir / "a/one.txt",
        dir / "a/sub",
        dir / "a/special",
        dir / "a/missing",
        dir / "c/one.txt",
        dir / "a/one.txt/x",
        dir / "a/one.txt",
        dir / "a" + sep + sep + "two.txt",
        dir / "a/sub/",
        dir / "a/./one.txt",
        dir / "a/sub/../two.txt",
        sep,
        sep + "nonexistent-arvento-file",
        dir / "a/one.txt" + std::string("\0", 1) + sep + "two.txt",
        "relative-missing",
        "",
    };
#ifndef _WIN32
    ASSERT_EQ(::symlink("one.txt", (dir / "a/link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (dir / "a/dangling").c_str()), 0);
    ASSERT_EQ(::symlink("b", (dir / "blink").c_str()), 0);
    paths.insert(paths.end(), {dir / "a/link", dir / "a/dangling", dir / "blink/one.txt", dir / "b/one.txt"});
#endif
    // One reader serves every path in turn while fileInfo is asked fresh each time, so any
    // difference comes from state the reader carries.
    platform::FileInfoReader reader;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const platform::FileInfo expected = platform::fileInfo(path);
        const platform::FileInfo got = reader.read(path);
        EXPECT_EQ(got.age, expected.age);
        EXPECT_EQ(got.size, expected.size);
    }
}

// Nothing is remembered but the directory: a file that changed, and a
// directory that was missing at first, are seen as they are now.
TEST(FileInfoReader, SeesChangesBetweenReads)
{
    TempDir dir;
    test::writeFile(dir / "a/f", "12345");
    platform::FileInfoReader reader;
    EXPECT_EQ(reader.read(dir / "a/f").size, 5);
    test::writeFile(dir / "a/f", "1234567");
    // After each write or removal the next read must show the new size or kNoFile, so nothing
    // about the file itself may be kept between reads.
    EXPECT_EQ(reader.read(dir / "a/f").size, 7);
    test::removeFile(dir / "a/f");
    EXPECT_EQ(reader.read(dir / "a/f").age, kNoFile);

    // The directory is missing at this read and created afterwards; the later read must not reuse
    // the earlier failure.
    EXPECT_EQ(reader.read(dir / "later/f").age, kNoFile);
    test::writeFile(dir / "later/f", "xy");
    EXPECT_EQ(reader.read(dir / "later/f").size, 2);
}

#ifndef _WIN32
TEST(FileInfoReader, BelowALinkFreeRootNoLinkIsFollowed)
{
    // The root itself may be a link; below it a linked folder or file is no
    // file at all, while a reader without a root follows both.
    TempDir dir;
    test::writeFile(dir / "real/root/f", "12345");
    test::writeFile(dir / "elsewhere/g", "123");
    // root is itself a link to real/root; inside it, linked points to a directory and g to a file,
    // both out in elsewhere.
    ASSERT_EQ(::symlink((dir / "real/root").c_str(), (dir / "root").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "real/root/linked").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "elsewhere/g").c_str(), (dir / "real/root/g").c_str()), 0);
    ASSERT_EQ(::mkdir((dir / "real/root/sub").c_str(), 0755), 0);
    test::writeFile(dir / "real/root/sub/h", "1");
    // The root is given with a trailing separator. The link-free reader answers -1 for a link
    // below it, while plain follows both links to the three-byte g.
    platform::FileInfoReader free(dir / "root/");
    platform::FileInfoReader plain;
    for (auto* reader : {&free, &plain}) {
        SCOPED_TRACE(reader == &free ? "link-free" : "plain");
        EXPECT_EQ(reader->read(dir / "root/f").size, 5);
        EXPECT_EQ(reader->read(dir / "root/sub/h").size, 1);
        EXPECT_EQ(reader->read(dir / "root/linked/g").size, reader == &free ? -1 : 3);
        EXPECT_EQ(reader->read(dir / "root/g").size, reader == &free ? -1 : 3);
        EXPECT_EQ(reader->read(dir / "elsewhere/g").size, 3); // outside the root
    }
}
#else
TEST(FileInfoReader, BelowALinkFreeRootNoJunctionOrLinkIsFollowed)
{
    // The links are made by the Windows leg (root -> real/root, real/root/linked
    // -> ../../elsewhere): Wine cannot make one, and shows a link to a file
    // as the plain file, so only a linked folder is tried here.
    const char* drive = std::getenv("ARVENTO_TEST_LINKS");
    // Links cannot be made here, so without a prepared drive the test is skipped rather than
    // failed.
    if (!drive || !*drive)
        GTEST_SKIP() << "no drive with links (the Windows leg makes one)";
    const std::string top = std::string(drive) + "\\reader\\";
    test::writeFile(top + "real\\root\\f", "12345");
    test::writeFile(top + "elsewhere\\g", "123");
    test::writeFile(top + "real\\root\\sub\\h", "1");
    platform::FileInfoReader free(top + "root\\");
    platform::FileInfoReader plain;
    for (auto* reader : {&free, &plain}) {
        SCOPED_TRACE(reader == &free ? "link-free" : "plain");
        EXPECT_EQ(reader->read(top + "root\\f").size, 5);
        EXPECT_EQ(reader->read(top + "root\\sub\\h").size, 1);
        EXPECT_EQ(reader->read(top + "root\\linked\\g").size, reader == &free ? -1 : 3);
        EXPECT_EQ(reader->read(top + "root\\f").size, 5); // back above the link
        EXPECT_EQ(reader->read(top + "elsewhere\\g").size, 3); // outside the root
    }
}
#endif

TEST(FileInfo, SizeIsSixtyFourBit)
{
    TempDir dir;
    const std::string path = dir / "big";
    test::writeFile(path, "");
    // 5 << 30 is 5 GiB, so the size is 5368709123 bytes. A 32-bit size would wrap to 1073741827.
    const std::int64_t size = (std::int64_t {5} << 30) + 3; // sparse, above 4 GiB
    ASSERT_TRUE(setSize(path, size));
    EXPECT_EQ(platform::fileSize(path), size);
}

TEST(FileExistence, FilesAndDirectories)
{
    TempDir dir;
    test::writeFile(dir / "file", "x");
    test::makeDirs(dir / "sub");
    ASSERT_TRUE(test::makeSpecial(dir / "fifo"));

    EXPECT_TRUE(platform::fileExists(dir / "file"));
    EXPECT_TRUE(platform::fileExists(dir / "fifo")); // exists and is no directory
    EXPECT_FALSE(platform::fileExists(dir / "sub"));
    EXPECT_FALSE(platform::fileExists(dir / "missing"));
    // Wildcard characters are taken literally, so a pattern that would match file names no file.
    EXPECT_FALSE(platform::fileExists(dir / "fil?"));
    EXPECT_FALSE(platform::fileExists(""));

    EXPECT_TRUE(platform::directoryExists(dir.path()));
    EXPECT_TRUE(platform::directoryExists(dir / "sub"));
    EXPECT_TRUE(platform::directoryExists(dir / "sub/"));
    EXPECT_FALSE(platform::directoryExists(dir / "su*"));
#ifndef _WIN32
    ASSERT_EQ(::symlink("sub", (dir / "dirlink").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
    // A dangling link is no file, while a link to a directory counts as a directory.
    EXPECT_FALSE(platform::fileExists(dir / "dangling"));
    EXPECT_TRUE(platform::directoryExists(dir / "dirlink"));
#endif
    EXPECT_FALSE(platform::directoryExists(dir / "file"));
    EXPECT_FALSE(platform::directoryExists(dir / "missing"));
    EXPECT_FALSE(platform::directoryExists(""));
}

TEST(FileAge, IsLocalTimeFlooredToEvenSeconds)
{
    TempDir dir;
    const std::string path = dir / "f";
    test::writeFile(path, "x");
    // A zone east of UTC with no daylight-saving time: UTC+5.
    ZoneGuard zone("XXX-5");
    // The expected ages assume the UTC+5 zone, so the test is skipped when the process cannot
    // switch to it.
    if (!zone.active())
        GTEST_SKIP() << "the process runs in another zone";
    ASSERT_EQ(platform::currentUtcOffset(), 5 * 3600);
    for (std::int64_t utc :
         {std::int64_t {1700000000}, std::int64_t {1700000001}, std::int64_t {-1}, std::int64_t {-315619199}}) {
        SCOPED_TRACE(utc);
        test::setMtime(path, utc);
        // The age is UTC plus the offset, floored to even. Examples: 1700000001 + 18000 =
        // 1700018001 becomes 1700018000; -1 + 18000 = 17999 becomes 17998; -315619199 + 18000 =
        // -315601199 becomes -315601200.
        EXPECT_EQ(platform::fileAge(path), floorEven(utc + 5 * 3600));
    }
}

TEST(FileAge, SameTwoSecondStepIsEqualNextStepIsNewer)
{
    TempDir dir;
    test::writeFile(dir / "a", "x");
    test::writeFile(dir / "b", "x");
    test::writeFile(dir / "c", "x");
    // Subtracting the offset puts a at local time 1600000000, which is even. b at 1600000001
    // floors to the same age, and c at 1600000002 starts the next step.
    const std::int64_t even = 1600000000 - platform::currentUtcOffset();
    test::setMtime(dir / "a", even);
    test::setMtime(dir / "b", even + 1);
    test::setMtime(dir / "c", even + 2);
    EXPECT_EQ(platform::fileAge(dir / "a"), platform::fileAge(dir / "b"));
    EXPECT_LT(platform::fileAge(dir / "b"), platform::fileAge(dir / "c"));
}

// Dates the old 32-bit packed form could not hold, or ordered wrongly, have
// real ages in order, above "no file", and survive setting them on a file.
TEST(FileAge, AllDatesHaveOrderedAgesThatRoundTrip)
{
    TempDir dir;
    const std::string path = dir / "f";
    test::writeFile(path, "x");
    const std::int64_t utcTimes[] = {
        -315619200, // 1960
        -1, // 1969-12-31 23:59:59
        0, // 1970
        315532799, // 1979-12-31 23:59:59
        315532800, // 1980
        1700000000, // 2023
        2147483648, // 2038, past 32-bit time_t
        2366841600, // 2045, where the packed form's sign flipped
        4354819200, // 2108, past the packed form's end
        7271164800, // 2200
    };
    int zones = 0;
    for (const char* zone : {"UTC0", "XXX-5", "YYY+3:30"}) {
        SCOPED_TRACE(zone);
        ZoneGuard guard(zone);
        if (!guard.active())
            continue;
        ++zones;
        // The offset reported for the process must match the one parsed from the zone string
        // before any age is judged.
        ASSERT_EQ(platform::currentUtcOffset(), test::posixZoneOffset(zone));
        // Starting from kNoFile makes the first date's age lie above it, and each later date's age
        // above the one before.
        FileAge previous = kNoFile;
        for (std::int64_t utc : utcTimes) {
            SCOPED_TRACE(utc);
            test::setMtime(path, utc);
            const FileAge age = platform::fileAge(path);
            EXPECT_GT(age, previous);
            EXPECT_NE(age, kNoFile);
            previous = age;

            // Setting an age and reading it back gives the same age.
            test::setMtime(path, 1000000000);
            ASSERT_TRUE(platform::setFileAge(path, age));
            EXPECT_EQ(platform::fileAge(path), age);
        }
    }
    // The test is skipped only when none of the zones could be set; one active zone is enough.
    if (zones == 0)
        GTEST_SKIP() << "the process runs in none of these zones";
}

// The last-access time, as precisely as the system keeps it.
std::int64_t lastAccess(const std::string& path)
{
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA data {};
    EXPECT_TRUE(::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
    // The two 32-bit halves join into the 100-nanosecond count, so a change to the access time at
    // any precision shows.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(data.ftLastAccessTime.dwHighDateTime) << 32)
                                     | data.ftLastAccessTime.dwLowDateTime);
#else
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    // Seconds times 10^9 plus nanoseconds, so even a sub-second change to the access time shows.
    return static_cast<std::int64_t>(st.st_atim.tv_sec) * 1000000000 + st.st_atim.tv_nsec;
#endif
}

TEST(SetFileAge, ChangesOnlyTheLastWriteTimeAndFailsWithoutAFile)
{
    TempDir dir;
    const std::string path = dir / "f";
    test::writeFile(path, "x");
    // A known starting time makes the later change to 1500000000 visible. The access time is read
    // before the write so it can be compared afterwards.
    test::setMtime(path, 1400000000);
    const std::int64_t accessed = lastAccess(path);
    // Using the current offset gives the age whose UTC time is 1500000000; 1500000000 is even, so
    // the floor loses nothing.
    const FileAge age = platform::ageFromUtc(1500000000, platform::currentUtcOffset());
    ASSERT_TRUE(platform::setFileAge(path, age));
    EXPECT_EQ(test::mtimeOf(path), 1500000000);
    EXPECT_EQ(lastAccess(path), accessed);

    EXPECT_FALSE(platform::setFileAge(dir / "missing", age));
    // kNoFile is no date, so setting it fails even on an existing file.
    EXPECT_FALSE(platform::setFileAge(path, kNoFile));
}

TEST(FileAge, ConversionsSaturateAboveNoFile)
{
    // Results clamp to INT64_MIN + 2 and INT64_MAX - 1, both even, instead of overflowing when the
    // offset is added. The low end stays above the no-file value.
    EXPECT_EQ(platform::ageFromUtc(INT64_MIN, 0), INT64_MIN + 2);
    EXPECT_EQ(platform::ageFromUtc(INT64_MIN + 5, -3600), INT64_MIN + 2);
    EXPECT_EQ(platform::ageFromUtc(INT64_MAX, 3600), INT64_MAX - 1);
    // Flooring goes toward negative infinity: -3 becomes -4, not -2.
    EXPECT_EQ(platform::ageFromUtc(-3, 0), -4);
    // An even UTC time survives the round trip with the same offset: 123456 - 7200 = 116256 is
    // even, so flooring drops nothing.
    EXPECT_EQ(platform::utcFromAge(platform::ageFromUtc(123456, -7200), -7200), 123456);
}

TEST(CreateDirectories, CreatesMissingParentsAndAcceptsExisting)
{
    TempDir dir;
    EXPECT_TRUE(platform::createDirectories(dir / "a/b/c"));
    EXPECT_TRUE(platform::directoryExists(dir / "a/b/c"));
    EXPECT_TRUE(platform::createDirectories(dir / "a/b/c")); // existing
    // Doubled and trailing separators are accepted: a//x///y/ creates a/x/y.
    EXPECT_TRUE(platform::createDirectories(dir / "a//x///y/"));
    EXPECT_TRUE(platform::directoryExists(dir / "a/x/y"));

    test::writeFile(dir / "file", "x");
    // A regular file in the way fails, whether it is a parent or the target itself. An empty path
    // fails too.
    EXPECT_FALSE(platform::createDirectories(dir / "file/sub"));
    EXPECT_FALSE(platform::createDirectories(dir / "file"));
    EXPECT_FALSE(platform::createDirectories(""));
}

TEST(FreeSpace, OfAnExistingDirectoryAndOfNone)
{
    TempDir dir;
    // The result is unsigned, and these tests expect zero where no volume answers.
    EXPECT_GT(platform::freeSpace(dir.path()), 0u);
    EXPECT_EQ(platform::freeSpace(""), 0u);
#ifdef _WIN32
    // The volume is named by the drive part: what lies below it plays no part.
    EXPECT_EQ(platform::freeSpace(dir / "missing") > 0, true);
    EXPECT_EQ(platform::freeSpace(test::unusedDrive() + "\\Backup"), 0u);
#else
    // On POSIX the path itself must exist, so a missing directory gives zero.
    EXPECT_EQ(platform::freeSpace(dir / "missing"), 0u);
#endif
}

TEST(ReadOnly, DecidedByTheModeAlone)
{
    // Read-only holds only when none of owner, group or other has the write bit: 0464 and 0446
    // still let group or other write.
    EXPECT_TRUE(platform::isReadOnlyMode(0444));
    EXPECT_TRUE(platform::isReadOnlyMode(0555));
    EXPECT_FALSE(platform::isReadOnlyMode(0644));
    EXPECT_FALSE(platform::isReadOnlyMode(0464));
    EXPECT_FALSE(platform::isReadOnlyMode(0446));

    TempDir dir;
    test::writeFile(dir / "f", "x");
    test::setReadOnly(dir / "f", true);
    EXPECT_TRUE(platform::isReadOnlyFile(dir / "f")); // also for root
    test::setReadOnly(dir / "f", false);
    EXPECT_FALSE(platform::isReadOnlyFile(dir / "f"));
    EXPECT_FALSE(platform::isReadOnlyFile(dir / "missing"));
    test::makeDirs(dir / "d");
    // A directory is not reported read-only, and a missing file gives false.
    EXPECT_FALSE(platform::isReadOnlyFile(dir / "d"));
}

TEST(DirectoryId, SameDirectoryWhateverTheText)
{
    TempDir dir;
    test::makeDirs(dir / "a/b");
    test::writeFile(dir / "f", "x");

    // The result is tested for truth: a directory gives a value, while a file or a missing path
    // gives none. Equal values mean the same directory however the path is spelled.
    const auto a = platform::directoryId(dir / "a");
    ASSERT_TRUE(a);
    EXPECT_EQ(platform::directoryId(dir / "a/"), a);
    EXPECT_EQ(platform::directoryId(dir / "a/b/.."), a);
#ifdef _WIN32
    EXPECT_EQ(platform::directoryId(dir.path() + "/a"), a); // either separator
#else
    ASSERT_EQ(::symlink("a", (dir / "link").c_str()), 0);
    // A link to a directory gives that directory's own id.
    EXPECT_EQ(platform::directoryId(dir / "link"), a);
#endif
    EXPECT_NE(platform::directoryId(dir / "a/b"), a);
    EXPECT_FALSE(platform::directoryId(dir / "f"));
    EXPECT_FALSE(platform::directoryId(dir / "missing"));
}

} // namespace
} // namespace arvento
