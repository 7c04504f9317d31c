// The worked examples of the mirror mapping, verbatim, on real drives: the
// walk produces the source files' paths, the mapping gives their backup paths
// and directories, and a copy made as the run makes it lands where the
// mapping says, a run of backslashes read as one.
//
// It writes to C:\Data, C:\Sub, C:\a.txt, to all of E: and to
// \\server\share, so it runs only where those are scratch volumes: the
// Windows leg maps E: and the share to empty directories in its Wine prefix
// and sets ARVENTO_TEST_SCRATCH_DRIVES=1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "run/copy_step.h"
#include "run/run_control.h"
#include "run/run_state.h"
#include "scan/backup_paths.h"
#include "scan/tree_walk.h"
#include "status/set_status.h"
#include "support/temp_dir.h"

namespace arvento {
namespace {

struct Row {
    const char* source;
    const char* destination;
    const char* file;
    const char* backupPath;
    const char* backupDirectory;
    const char* landsAt; // where the copy is, a run of backslashes read as one
};

// The worked table, then the two network-share examples.
const Row kRows[] = {
    {"C:\\Data\\Docs", "E:\\Backup", "C:\\Data\\Docs\\a.txt", "E:\\Backup\\Docs\\a.txt", "E:\\Backup\\Docs\\",
     "E:\\Backup\\Docs\\a.txt"},
    {"C:\\Data\\Docs", "E:\\Backup", "C:\\Data\\Docs\\Sub\\b.txt", "E:\\Backup\\Docs\\Sub\\b.txt",
     "E:\\Backup\\Docs\\Sub\\", "E:\\Backup\\Docs\\Sub\\b.txt"},
    {"C:\\Data\\Docs\\", "E:\\Backup", "C:\\Data\\Docs\\a.txt", "E:\\Backup\\Docs\\a.txt", "E:\\Backup\\Docs\\",
     "E:\\Backup\\Docs\\a.txt"},
    {"C:\\Data\\Docs", "E:\\", "C:\\Data\\Docs\\a.txt", "E:\\\\Docs\\a.txt", "E:\\\\Docs\\", "E:\\Docs\\a.txt"},
    {"C:\\", "E:\\Backup", "C:\\a.txt", "E:\\Backup\\a.txt", "E:\\Backup\\", "E:\\Backup\\a.txt"},
    {"C:\\", "E:\\Backup", "C:\\Sub\\b.txt", "E:\\Backup\\Sub\\b.txt", "E:\\Backup\\Sub\\", "E:\\Backup\\Sub\\b.txt"},
    {"C:\\", "E:\\", "C:\\a.txt", "E:\\\\a.txt", "E:\\\\", "E:\\a.txt"},
    {"\\\\server\\share", "E:\\Backup", "\\\\server\\share\\a.txt", "E:\\Backup\\\\\\server\\share\\a.txt",
     "E:\\Backup\\\\\\server\\share\\", "E:\\Backup\\server\\share\\a.txt"},
    {"\\\\server\\share\\Docs", "E:\\Backup", "\\\\server\\share\\Docs\\S\\a.txt", "E:\\Backup\\Docs\\S\\a.txt",
     "E:\\Backup\\Docs\\S\\", "E:\\Backup\\Docs\\S\\a.txt"},
};

constexpr std::int64_t kTime = 1600000000;

struct NoView : CopyView {
    void ShowSourceGone(const std::string& text) override { ADD_FAILURE() << text; }
    OverwriteAnswer AskOverwrite(const std::string& text) override
    {
        ADD_FAILURE() << text;
        return OverwriteAnswer::No;
    }
    void ShowCurrentFile(const std::string&) override {}
    void SetFileBarMaximum(int) override {}
    void SetFileBarPosition(int) override {}
    void SetOverallPercent(int) override {}
    void ShowRemaining(double) override {}
};

void clearScratch()
{
    for (const char* path : {"C:\\Data", "C:\\Sub", "C:\\a.txt"})
        test::removeTree(path);
    for (const char* root : {"E:\\", "\\\\server\\share\\"})
        for (const std::string& name : test::namesIn(root))
            test::removeTree(root + name);
}

class DriveTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* scratch = std::getenv("ARVENTO_TEST_SCRATCH_DRIVES");
        if (!scratch || std::string(scratch) != "1")
            GTEST_SKIP() << "C:, E: and \\\\server\\share are not scratch volumes here";
        ASSERT_TRUE(platform::directoryExists("E:\\")) << "E: is not mapped";
        ASSERT_TRUE(platform::directoryExists("\\\\server\\share\\")) << "\\\\server\\share is not mapped";
        clearScratch();
    }
    void TearDown() override
    {
        if (!IsSkipped())
            clearScratch();
    }
};

TEST_F(DriveTable, WorkedExamplesOnRealDrives)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.source) + " -> " + row.destination + ": " + row.file);
        clearScratch();
        test::writeFile(row.file, row.file);
        test::setMtime(row.file, kTime);
        test::makeDirs(row.destination);
        BackupSet set;
        set.source = row.source;
        set.destination = row.destination;
        set.sub = "yes";
        set.date = "run";

        // The walk produces the file's path as the table gives it: the
        // source's text, then the names below it. A file in a subdirectory of
        // a drive root is walked from its own directory, as the walk's
        // invocation for that directory would (the whole drive is not walked:
        // other tests keep files of the same name below it).
        const std::string file = row.file;
        const std::string name = file.substr(file.rfind('\\') + 1);
        const std::string source = row.source;
        const bool atRoot = source.size() == 3 && source[1] == ':';
        const std::string top = atRoot ? file.substr(0, file.rfind('\\')) : source;
        std::vector<std::string> produced;
        BackupSet walked = set;
        walked.source = top;
        walked.filter = name;
        walked.sub = atRoot ? "no" : "yes";
        WalkFileList(walked, [&](const std::string& path) { produced.push_back(path); });
        EXPECT_EQ(produced, std::vector<std::string> {file});

        // The mapping, verbatim.
        const BackupMapping mapping(row.source, row.destination);
        EXPECT_EQ(mapping.backupPath(file), row.backupPath);
        EXPECT_EQ(mapping.backupDirectory(file), row.backupDirectory);

        // The run: free space of the destination's drive, the backup directory
        // created, then the copy to the backup directory, a backslash and the
        // name.
        EXPECT_TRUE(EnoughFreeSpace(row.destination, 1));
        ASSERT_TRUE(platform::createDirectories(row.backupDirectory));
        const std::string runPath = std::string(row.backupDirectory) + "\\" + name;
        RunState state;
        state.totalBytes = state.bytesToCopy = static_cast<double>(file.size());
        NoView view;
        CopyStep(view, state).CopyOneFile(file, runPath);
        EXPECT_EQ(test::readFile(row.landsAt), file);
        EXPECT_EQ(platform::fileAge(row.landsAt), platform::fileAge(file));
        EXPECT_EQ(platform::fileAge(row.backupPath), platform::fileAge(file));
        EXPECT_EQ(state.bytesDone, static_cast<double>(file.size()));

        // And the set shows current: the status walk finds the copy.
        if (!atRoot) {
            set.filter = name;
            EXPECT_EQ(EvaluateSetStatus(set), Current);
            test::setMtime(file, kTime + 10);
            EXPECT_EQ(EvaluateSetStatus(set), NotCurrent);
        }
    }

    // The free space is that of the drive part: a destination on the share
    // is asked about by its share, one on a drive by its drive, whatever lies
    // below them.
    test::makeDirs("\\\\server\\share\\Backup");
    EXPECT_GT(platform::freeSpace("\\\\server\\share\\Backup"), 0u);
    EXPECT_GT(platform::freeSpace("\\\\server\\share"), 0u);
    EXPECT_GT(platform::freeSpace("E:\\not\\made\\yet"), 0u);
    EXPECT_EQ(platform::freeSpace("\\\\server\\nothing\\Backup"), 0u);
    EXPECT_EQ(platform::freeSpace(test::unusedDrive() + "\\Backup"), 0u);
}

} // namespace
} // namespace arvento
