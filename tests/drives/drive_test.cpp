// The backup run on a real drive image mounted through FUSE, as the drive
// leg (drive_leg.sh) sets it up: ARVENTO_DRIVE is the mounted drive,
// ARVENTO_DRIVE_KIND its kind (ntfs, ntfs-nocase, exfat, fat). The pass is
// the core's own (the walk, then each entry through PassEntry and the copy
// step), as the run window drives it.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <set>

#include "platform/copy_files.h"
#include "platform/error.h"
#include "platform/files.h"
#include "run/copy_step.h"
#include "run/pass_entry.h"
#include "run/run_state.h"
#include "sets/backup_set.h"
#include "scan/tree_walk.h"
#include "status/set_status.h"
#include "support/temp_dir.h"

namespace arvento {
namespace {

using test::TempDir;

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// What the pass showed: copies begun (one bar range per copy), prompts.
struct CountingView : CopyView {
    int copies = 0;
    int prompts = 0;
    std::vector<std::string> gone;
    // Called as the bar moves, after every chunk read: the pass's moment to
    // break the drive in the middle of a copy.
    std::function<void()> afterChunk;
    void ShowSourceGone(const std::string& text) override { gone.push_back(text); }
    OverwriteAnswer AskOverwrite(const std::string&) override
    {
        ++prompts;
        return OverwriteAnswer::No;
    }
    void ShowCurrentFile(const std::string&) override {}
    void SetFileBarMaximum(int) override { ++copies; }
    void SetFileBarPosition(int) override
    {
        if (afterChunk)
            afterChunk();
    }
    void SetOverallPercent(int) override {}
    void ShowRemaining(double) override {}
    std::map<std::string, std::string> leftOut; // file -> the report's reason
    void ReportLeftOut(const std::string& path, LeftOutReason reason, const std::string& detail) override
    {
        leftOut[path] = LeftOutText(reason, detail);
    }
};

struct PassReport {
    int listed = 0;
    int skipped = 0;
    int copies = 0;
    int prompts = 0;
    std::string error; // the failure that ended the pass
    std::map<std::string, std::string> leftOut; // by the file's path
};

// One run of a set: the listing, then a pass over every entry.
BackupSet setOf(const std::string& source, const std::string& destination)
{
    BackupSet set;
    set.source = source;
    set.destination = destination;
    set.filter = "*.*";
    set.sub = "yes";
    set.date = "01/01/2020";
    return set;
}

PassReport runSet(const std::string& source, const std::string& destination,
                  const std::function<void()>& afterChunk = {})
{
    RunState state;
    std::vector<std::string> list;
    WalkFileList(setOf(source, destination), [&](const std::string& path) { list.push_back(path); });
    state.totalBytes = state.bytesToCopy = 1;
    CountingView view;
    view.afterChunk = afterChunk;
    CopyStep step(view, state);
    PassEntry entries(BackupMapping(source, destination), step);
    PassReport report;
    report.listed = static_cast<int>(list.size());
    for (const std::string& file : list) {
        try {
            const PassEntry::Result r = entries.BackUp(file);
            if (r.outcome == PassEntry::Outcome::Skipped)
                ++report.skipped;
            if (r.outcome == PassEntry::Outcome::DirectoryFailed) {
                report.error = "I can't create directory :" + r.directory;
                break;
            }
        } catch (const Error& e) {
            report.error = e.what();
            break;
        }
    }
    report.copies = view.copies;
    report.prompts = view.prompts;
    report.leftOut = view.leftOut;
    return report;
}

SetStatus statusOf(const std::string& source, const std::string& destination)
{
    return EvaluateSetStatus(setOf(source, destination));
}

// Every regular file below a directory, by path relative to it.
void filesBelow(const std::string& dir, const std::string& prefix, std::map<std::string, std::string>& out)
{
    for (const std::string& name : test::namesIn(dir)) {
        const std::string path = dir + "/" + name;
        if (platform::directoryExists(path))
            filesBelow(path, prefix + name + "/", out);
        else
            out[prefix + name] = path;
    }
}

class DriveTest : public ::testing::Test {
protected:
    std::string drive = env("ARVENTO_DRIVE");
    std::string kind = env("ARVENTO_DRIVE_KIND");
    TempDir home;
    std::string dst;

    void SetUp() override
    {
        if (drive.empty())
            GTEST_SKIP() << "no drive (run through drive_leg.sh)";
        dst = drive + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        test::removeTree(dst);
        test::makeDirs(dst);
    }
    bool ignoresCase() const { return kind != "ntfs"; }
    // FAT and exFAT keep no time before 1980.
    bool keeps1975() const { return kind == "ntfs" || kind == "ntfs-nocase"; }

    void file(const std::string& relative, const std::string& content, std::int64_t mtime = 1600000000)
    {
        test::writeFile(home / relative, content);
        test::setMtime(home / relative, mtime);
    }
};

TEST_F(DriveTest, AStorableTreeIsCurrentAfterOneRunAndASecondCopiesNothing)
{
    // Names, sizes and times every one of these drives holds.
    file("Plain/a.txt", "alpha", 1600000000);
    file("Plain/sub/b.txt", "beta", 1500000001);
    file("Plain/sub/deeper/c.bin", std::string(3u << 20, 'c'), 1400000000);
    // (fusefat takes no name beyond ASCII.)
    const std::size_t count = kind == "fat" ? 5 : 7;
    if (kind != "fat") {
        file("Plain/caf\xc3\xa9 \xc3\xb1.txt", "non-ASCII", 1300000000);
        file("Plain/e\xcc\x81t\xc3\xa9.txt", "decomposed", 1300000002);
    }
    file("Plain/empty", "", 1200000000);
    file("Plain/y2099.txt", "the future", 4070908800); // 2099-01-01
    const PassReport first = runSet(home / "Plain", dst);
    EXPECT_EQ(first.error, "");
    EXPECT_EQ(first.copies, static_cast<int>(count));
    EXPECT_EQ(first.skipped, 0);

    std::map<std::string, std::string> copies;
    filesBelow(dst + "/Plain", "", copies);
    ASSERT_EQ(copies.size(), count);
    for (const auto& [relative, path] : copies) {
        SCOPED_TRACE(relative);
        EXPECT_EQ(test::readFile(path), test::readFile(home / ("Plain/" + relative)));
        EXPECT_EQ(platform::fileAge(path), platform::fileAge(home / ("Plain/" + relative)));
    }
    EXPECT_EQ(statusOf(home / "Plain", dst), Current);
    const PassReport second = runSet(home / "Plain", dst);
    EXPECT_EQ(second.copies, 0);
    EXPECT_EQ(second.prompts, 0);
}

TEST_F(DriveTest, PermissionsTheDriveCannotKeepAreNoFailure)
{
    // Private, runnable and read-only files and a private folder: a drive
    // that keeps no modes takes them as it can; nothing is refused and the
    // set is current.
    file("Modes/private.txt", "p");
    file("Modes/run.sh", "r");
    file("Modes/readonly.txt", "o");
    file("Modes/box/inner.txt", "i");
    ASSERT_EQ(::chmod((home / "Modes/private.txt").c_str(), 0600), 0);
    ASSERT_EQ(::chmod((home / "Modes/run.sh").c_str(), 0755), 0);
    ASSERT_EQ(::chmod((home / "Modes/readonly.txt").c_str(), 0444), 0);
    ASSERT_EQ(::chmod((home / "Modes/box").c_str(), 0700), 0);
    const PassReport first = runSet(home / "Modes", dst);
    EXPECT_EQ(first.error, "");
    EXPECT_EQ(first.skipped, 0);
    EXPECT_EQ(first.copies, 4);
    EXPECT_EQ(test::readFile(dst + "/Modes/box/inner.txt"), "i");
    EXPECT_EQ(statusOf(home / "Modes", dst), Current);
    // A copy the drive shows wider than its file is narrowed where it can be,
    // and never copied again for it.
    const PassReport second = runSet(home / "Modes", dst);
    EXPECT_EQ(second.copies, 0);
    EXPECT_EQ(second.error, "");
}

TEST_F(DriveTest, ATimeTheDriveCannotStoreLeavesTheSetNotCurrent)
{
    file("Old/y1975.txt", "from 1975", 157766400); // 1975-01-01
    const PassReport first = runSet(home / "Old", dst);
    EXPECT_EQ(first.error, "");
    EXPECT_EQ(test::readFile(dst + "/Old/y1975.txt"), "from 1975");
    // (exfat-fuse shows the time it was given until the drive is mounted again.)
    if (keeps1975() || platform::fileAge(dst + "/Old/y1975.txt") == platform::fileAge(home / "Old/y1975.txt")) {
        EXPECT_EQ(platform::fileAge(dst + "/Old/y1975.txt"), platform::fileAge(home / "Old/y1975.txt"));
        EXPECT_EQ(statusOf(home / "Old", dst), Current);
    } else {
        // Stored as 1980 or so: newer than its source, truthfully not current,
        // and the next run asks (answered No here).
        EXPECT_GT(platform::fileAge(dst + "/Old/y1975.txt"), platform::fileAge(home / "Old/y1975.txt"));
        EXPECT_EQ(statusOf(home / "Old", dst), NotCurrent);
        EXPECT_EQ(runSet(home / "Old", dst).prompts, 1);
    }
}

TEST_F(DriveTest, NamesTheDriveRefusesAndLetterCaseTwinsAreSkippedAndThePassGoesOn)
{
    // Each file's content is its own relative path: a copy holding another
    // file's data shows at once.
    const std::vector<std::string> names = {
        "Odd/first.txt",
        "Odd/a:b.txt",
        "Odd/what?.txt",
        "Odd/x*y",
        "Odd/q\"t",
        "Odd/trail.",
        "Odd/blank ",
        "Odd/b:dir/inner.txt",
        "Odd/b:dir/sub/deep.txt",
        "Odd/Index.html",
        "Odd/index.html",
        "Odd/Dir/one.txt",
        "Odd/dir/two.txt",
        "Odd/dir/one.txt",
        "Odd/last.txt",
    };
    for (const std::string& n : names)
        file(n, n);
    const PassReport first = runSet(home / "Odd", dst);
    EXPECT_EQ(first.error, ""); // the pass went on to the end
    EXPECT_EQ(first.listed, static_cast<int>(names.size()));

    // No copy holds another file's data; nothing of ours is left behind.
    // (lowntfs-3g with ignore_case lists every name in lower case, so where
    // case is ignored names are compared folded.)
    const auto key = [&](const std::string& name) { return ignoresCase() ? platform::foldLetterCase(name) : name; };
    std::map<std::string, std::string> listed;
    filesBelow(dst, "", listed);
    std::map<std::string, std::string> copies;
    for (const auto& [relative, path] : listed) {
        SCOPED_TRACE(relative);
        EXPECT_FALSE(relative.find("/.~arvento-") != std::string::npos || relative.rfind(".~arvento-", 0) == 0);
        EXPECT_EQ(key(test::readFile(path)), key(relative));
        copies[test::readFile(path)] = path; // by the source it came from
    }
    // What every drive holds is there.
    for (const char* n : {"Odd/first.txt", "Odd/last.txt"})
        EXPECT_EQ(copies.count(n), 1u) << n;
    // Of letter-case twins, the first in list order (the walk's order) is
    // backed up, and the other, with what lies below it, only where case counts.
    const std::size_t upperFile = copies.count("Odd/Index.html"), lowerFile = copies.count("Odd/index.html");
    const std::size_t upperDir = copies.count("Odd/Dir/one.txt");
    const std::size_t lowerDir = copies.count("Odd/dir/two.txt") + copies.count("Odd/dir/one.txt");
    if (ignoresCase()) {
        EXPECT_EQ(upperFile + lowerFile, 1u);
        EXPECT_TRUE((upperDir == 1 && lowerDir == 0) || (upperDir == 0 && lowerDir == 2)) << upperDir << lowerDir;
    } else {
        EXPECT_EQ(upperFile + lowerFile + upperDir + lowerDir, 5u);
    }
    // Refused names: none stored, each skipped, and every file without a
    // copy is in the report with its reason.
    for (const char* n : {"Odd/a:b.txt", "Odd/what?.txt", "Odd/x*y", "Odd/q\"t", "Odd/b:dir/inner.txt"})
        EXPECT_EQ(copies.count(n), 0u) << n;
    for (const std::string& n : names)
        EXPECT_EQ(copies.count(n) + first.leftOut.count(home / n), 1u) << n;
    if (ignoresCase() && lowerFile == 0) {
        EXPECT_EQ(first.leftOut.at(home / "Odd/index.html"), "letter-case twin of Index.html");
    }
    EXPECT_EQ(statusOf(home / "Odd", dst), NotCurrent);

    // A second run changes nothing on the drive and asks nothing. (A name
    // the drive refuses is only found out by trying: its data goes to a
    // temporary file again, which is dropped.)
    std::map<std::string, std::pair<std::string, std::int64_t>> before;
    for (const auto& [relative, path] : listed)
        before[key(relative)] = {test::readFile(path), test::mtimeOf(path)};
    const PassReport second = runSet(home / "Odd", dst);
    EXPECT_EQ(second.error, "");
    EXPECT_EQ(second.prompts, 0);
    std::map<std::string, std::string> again;
    filesBelow(dst, "", again);
    std::map<std::string, std::pair<std::string, std::int64_t>> after;
    for (const auto& [relative, path] : again)
        after[key(relative)] = {test::readFile(path), test::mtimeOf(path)};
    EXPECT_EQ(after, before);
    std::cout << "[ drive ] " << kind << ": listed " << first.listed << ", backed up " << copies.size() << ", skipped "
              << first.listed - static_cast<int>(copies.size()) << "\n";
}

TEST_F(DriveTest, TheBackupFolderDeletedDuringARunStopsThePass)
{
    file("Del/big.bin", std::string(6u << 20, 'b'));
    file("Del/z.txt", "after");
    // Deleted while a copy is in hand. (FUSE drives keep a folder whose file
    // is open: what goes is the temporary file, hidden under another name,
    // and the folder stays. Either way the copy cannot be made.)
    int chunks = 0;
    const PassReport report = runSet(home / "Del", dst, [&] {
        if (++chunks == 200)
            test::removeTree(dst + "/Del");
    });
    // The failure names the file and the OS reason; the pass stopped there.
    EXPECT_EQ(report.error.rfind("Unable to write to " + dst + "/Del/big.bin: ", 0), 0u) << report.error;
    EXPECT_EQ(report.copies, 1);
    EXPECT_FALSE(platform::fileExists(dst + "/Del/z.txt"));
}

// The FUSE process is killed (ARVENTO_DRIVE_PID) while a large copy is in
// hand: the pass ends with one failure naming the file and the OS reason.
TEST(PulledDrive, KilledDuringALargeCopy)
{
    const std::string drive = env("ARVENTO_DRIVE");
    const int pid = std::atoi(env("ARVENTO_DRIVE_PID").c_str());
    if (drive.empty() || pid <= 0)
        GTEST_SKIP() << "no drive to pull (run through drive_leg.sh)";
    // The source stays on the drive's side for the next phase.
    const std::string home = drive + ".home";
    test::removeTree(home);
    test::writeFile(home + "/Big/big.bin", std::string(20u << 20, 'p'));
    test::setMtime(home + "/Big/big.bin", 1600000000);
    int chunks = 0;
    const PassReport report = runSet(home + "/Big", drive, [&] {
        if (++chunks == 1000)
            ::kill(pid, SIGKILL);
    });
    // The file and the system's reason: mostly "Transport endpoint is not
    // connected" or "Software caused connection abort", but a write that was
    // under way when the drive went can end in an I/O error first.
    const std::string prefix = "Unable to write to " + drive + "/Big/big.bin: ";
    EXPECT_TRUE(report.error.starts_with(prefix) && report.error.size() > prefix.size()) << report.error;
}

// After the drive is back: the next run copies the file whole and removes the
// temporary file the pulled run left.
TEST(PulledDrive, TheNextRunRepairs)
{
    const std::string drive = env("ARVENTO_DRIVE");
    if (drive.empty())
        GTEST_SKIP() << "no drive (run through drive_leg.sh)";
    const std::string home = drive + ".home";
    const PassReport report = runSet(home + "/Big", drive);
    EXPECT_EQ(report.error, "");
    EXPECT_TRUE(test::readFile(drive + "/Big/big.bin") == test::readFile(home + "/Big/big.bin"));
    EXPECT_EQ(test::namesIn(drive + "/Big"), std::vector<std::string> {"big.bin"});
    EXPECT_EQ(statusOf(home + "/Big", drive), Current);
    test::removeTree(home);
}

} // namespace
} // namespace arvento
