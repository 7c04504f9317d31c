// The copy step over real files: the decision, the fail-safe copy, the
// accounting and what it shows.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/error.h"
#include "platform/files.h"
#include "run/copy_step.h"
#include "run/run_state.h"
#include "support/child_process.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace arvento {
namespace {

using test::TempDir;

// Records what the step shows and answers prompts from a queue.
struct RecordingView : CopyView {
    std::vector<std::string> sourceGone;
    std::vector<std::string> prompts;
    std::deque<OverwriteAnswer> answers;
    std::vector<std::string> currentFile;
    std::vector<int> barMaximum;
    std::vector<int> barPosition;
    std::vector<int> percent;
    std::vector<double> remaining;
    // Called with each bar position, on the step's thread: after every chunk
    // read, so a test can act between two chunks of one copy.
    std::function<void(int position)> onBarPosition;

    void ShowSourceGone(const std::string& text) override { sourceGone.push_back(text); }
    OverwriteAnswer AskOverwrite(const std::string& text) override
    {
        prompts.push_back(text);
        EXPECT_FALSE(answers.empty()) << "unexpected prompt";
        if (answers.empty())
            return OverwriteAnswer::Closed;
        const OverwriteAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowCurrentFile(const std::string& path) override { currentFile.push_back(path); }
    void SetFileBarMaximum(int maximum) override { barMaximum.push_back(maximum); }
    void SetFileBarPosition(int position) override
    {
        barPosition.push_back(position);
        if (onBarPosition)
            onBarPosition(position);
    }
    void SetOverallPercent(int p) override { percent.push_back(p); }
    void ShowRemaining(double megabytes) override { remaining.push_back(megabytes); }
};

constexpr std::int64_t kOld = 1600000000; // an even second
constexpr std::int64_t kNew = 1700000000;

using test::kSep;
using test::namesIn;

#ifndef _WIN32
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}
#endif

class CopyStepTest : public ::testing::Test {
protected:
    TempDir dir;
    RecordingView view;
    RunState state;
    std::string src = dir / "src/Docs";
    std::string bak = dir / "dst/Docs";

    void SetUp() override
    {
        test::makeDirs(src);
        test::makeDirs(bak);
    }

    // The listing's totals for these sources.
    void listed(double bytes)
    {
        state.totalBytes = state.bytesToCopy = bytes;
        state.bytesDone = 0;
    }
    void file(const std::string& path, const std::string& content, std::int64_t mtime)
    {
        test::writeFile(path, content);
        test::setMtime(path, mtime);
    }
    // As the run loop forms it: backup directory, separator, name.
    std::string backupOf(const std::string& name) const { return bak + kSep + kSep + name; }
    void run(const std::string& name)
    {
        CopyStep step(view, state);
        step.CopyOneFile(src + kSep + name, backupOf(name));
    }
};

TEST_F(CopyStepTest, MissingBackupIsCopiedWithTheSourcesAge)
{
    std::string content(10000, 'x');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    file(src + kSep + "a.txt", content, kOld + 1); // odd second: the age floors it
    listed(20000);

    run("a.txt");

    EXPECT_EQ(test::readFile(bak + kSep + "a.txt"), content);
    EXPECT_EQ(platform::fileAge(bak + kSep + "a.txt"), platform::fileAge(src + kSep + "a.txt"));
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(::stat((bak + kSep + "a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, newFileMode());
#endif
    EXPECT_EQ(namesIn(bak), std::vector<std::string> {"a.txt"});

    EXPECT_EQ(state.bytesDone, 10000);
    EXPECT_EQ(state.bytesToCopy, 10000);
    EXPECT_EQ(view.percent, std::vector<int> {50});
    EXPECT_EQ(view.remaining, std::vector<double> {10000.0 / 1024 / 1024});
    EXPECT_EQ(view.currentFile, (std::vector<std::string> {src + kSep + "a.txt", ""}));
    EXPECT_EQ(view.barMaximum, std::vector<int> {10000});
    // Advanced per 4097-byte chunk, then back to 0.
    EXPECT_EQ(view.barPosition, (std::vector<int> {4097, 8194, 10000, 0}));
    EXPECT_TRUE(view.prompts.empty());
    EXPECT_TRUE(view.sourceGone.empty());
}

TEST_F(CopyStepTest, TheBarMovesOncePerChunk)
{
    file(src + kSep + "a.txt", std::string(3 * kCopyChunk + 1, 'p'), kNew);
    listed(3 * kCopyChunk + 1);
    run("a.txt");
    const int chunk = static_cast<int>(kCopyChunk);
    EXPECT_EQ(view.barPosition, (std::vector<int> {chunk, 2 * chunk, 3 * chunk, 3 * chunk + 1, 0}));
}

TEST_F(CopyStepTest, EveryByteArrivesAroundTheGatheredWrites)
{
    // Chunks reach the copy in runs; sizes at and across a run's end, one
    // step for all of them (the step keeps its buffer from file to file).
    const std::size_t gathered = kCopyChunk * kChunksPerWrite;
    CopyStep step(view, state);
    char fill = 'a';
    for (const std::size_t size : {gathered - 1, gathered, gathered + 1, 2 * gathered + kCopyChunk, 3 * gathered - 7}) {
        std::string content(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>((i * 131 + i / kCopyChunk) & 0xFF);
        content.back() = fill++;
        const std::string name = std::to_string(size) + ".bin";
        file(src + kSep + name, content, kNew);
        step.CopyOneFile(src + kSep + name, backupOf(name));
        EXPECT_TRUE(test::readFile(bak + kSep + name) == content) << size << " bytes";
        EXPECT_EQ(platform::fileAge(bak + kSep + name), platform::fileAge(src + kSep + name)) << size << " bytes";
    }
}

TEST_F(CopyStepTest, EqualAgesAreOnlyAccountedWithTheFullBarRule)
{
    // Same age and size, different bytes: not copied.
    file(src + kSep + "a.txt", "new!", kNew);
    file(bak + kSep + "a.txt", "old.", kNew + 1); // same two-second step
    listed(2); // the source grew after listing: BytesToCopy goes below zero

    run("a.txt");

    EXPECT_EQ(test::readFile(bak + kSep + "a.txt"), "old.");
    EXPECT_EQ(state.bytesDone, 4);
    EXPECT_EQ(state.bytesToCopy, -2);
    EXPECT_EQ(view.percent, (std::vector<int> {100, 100}));
    EXPECT_EQ(view.remaining, std::vector<double> {0});
    EXPECT_EQ(view.currentFile, std::vector<std::string> {""});
    EXPECT_EQ(view.barPosition, std::vector<int> {0});
    EXPECT_TRUE(view.barMaximum.empty());
}

TEST_F(CopyStepTest, EqualAgesButDifferentSizesAreCopiedWithoutAsking)
{
    file(src + kSep + "a.txt", "complete content", kNew);
    file(bak + kSep + "a.txt", "compl", kNew);
    listed(16);

    run("a.txt");

    EXPECT_EQ(test::readFile(bak + kSep + "a.txt"), "complete content");
    EXPECT_EQ(platform::fileAge(bak + kSep + "a.txt"), platform::fileAge(src + kSep + "a.txt"));
    EXPECT_TRUE(view.prompts.empty());
    EXPECT_EQ(state.bytesDone, 16);
}

TEST_F(CopyStepTest, TheFourAnswersAndTheCloseBox)
{
    // A second newer copy after the answer: "to all" answers decide it without
    // a prompt, the others ask again (answered No).
    struct Case {
        OverwriteAnswer answer;
        bool copied;
        bool askedAgain;
        bool secondCopied;
    } cases[] = {
        {OverwriteAnswer::Yes, true, true, false},       {OverwriteAnswer::No, false, true, false},
        {OverwriteAnswer::NoToAll, false, false, false}, {OverwriteAnswer::YesToAll, true, false, true},
        {OverwriteAnswer::Closed, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        view = RecordingView {};
        for (const char* name : {"a.txt", "b.txt"}) {
            file(src + kSep + name, "source", kOld);
            file(bak + kSep + name, "newer backup", kNew);
        }
        listed(12);
        view.answers = {c.answer, OverwriteAnswer::No};

        CopyStep step(view, state);
        step.CopyOneFile(src + kSep + "a.txt", backupOf("a.txt"));

        ASSERT_EQ(view.prompts.size(), 1u);
        EXPECT_EQ(view.prompts[0], "File " + bak + kSep
                                       + "a.txt\r\nin destination is newer than file being copied "
                                         "from source ! Overwrite file ? ");
        EXPECT_EQ(test::readFile(bak + kSep + "a.txt"), c.copied ? "source" : "newer backup");
        if (c.copied) { // the copy carries the source's older age
            EXPECT_EQ(platform::fileAge(bak + kSep + "a.txt"), platform::fileAge(src + kSep + "a.txt"));
        }
        // Kept copies are accounted too.
        EXPECT_EQ(state.bytesDone, 6);

        step.CopyOneFile(src + kSep + "b.txt", backupOf("b.txt"));
        EXPECT_EQ(view.prompts.size(), c.askedAgain ? 2u : 1u);
        EXPECT_EQ(test::readFile(bak + kSep + "b.txt"), c.secondCopied ? "source" : "newer backup");
        EXPECT_EQ(state.bytesDone, 12);
        EXPECT_EQ(view.percent.back(), 100);
        view.answers.clear();
    }
}

TEST_F(CopyStepTest, AnAnswerToAllHoldsForItsOwnStepOnly)
{
    // Each run window makes its own step: the answer given in one never
    // decides for the next, of the same set or another.
    for (const OverwriteAnswer toAll : {OverwriteAnswer::YesToAll, OverwriteAnswer::NoToAll}) {
        SCOPED_TRACE(static_cast<int>(toAll));
        view = RecordingView {};
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            file(src + kSep + name, "source", kOld);
            file(bak + kSep + name, "newer backup", kNew);
        }
        listed(18);
        view.answers = {toAll, OverwriteAnswer::No};
        {
            CopyStep first(view, state);
            first.CopyOneFile(src + kSep + "a.txt", backupOf("a.txt"));
            first.CopyOneFile(src + kSep + "b.txt", backupOf("b.txt"));
        }
        EXPECT_EQ(view.prompts.size(), 1u);
        const char* decided = toAll == OverwriteAnswer::YesToAll ? "source" : "newer backup";
        EXPECT_EQ(test::readFile(bak + kSep + "b.txt"), decided);

        CopyStep second(view, state);
        second.CopyOneFile(src + kSep + "c.txt", backupOf("c.txt"));
        ASSERT_EQ(view.prompts.size(), 2u);
        EXPECT_EQ(view.prompts[1], OverwriteText(backupOf("c.txt"), kSep));
        EXPECT_EQ(test::readFile(bak + kSep + "c.txt"), "newer backup"); // answered No
        EXPECT_TRUE(view.answers.empty());
    }
}

TEST(FoldSeparatorPairs, PairsBecomeOneFromLeftToRight)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/dst/Docs//a.txt", "/dst/Docs/a.txt"},
        {"//server/share/a", "/server/share/a"},
        {"a///b", "a//b"},
        {"a////b", "a//b"},
        {"/plain/path", "/plain/path"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(FoldSeparatorPairs(in, '/'), out) << in;
    EXPECT_EQ(FoldSeparatorPairs("E:\\\\Docs\\a.txt", '\\'), "E:\\Docs\\a.txt");
}

TEST_F(CopyStepTest, BlockedBackupPathsAreSkippedSilently)
{
    // A read-only older copy (by its mode, so it holds for root), a directory
    // and a FIFO standing where the copy would go.
    file(src + kSep + "ro.txt", "new content", kNew);
    file(bak + kSep + "ro.txt", "old", kOld);
    test::setReadOnly(bak + kSep + "ro.txt", true);
    file(src + kSep + "dir.txt", "content", kNew);
    test::makeDirs(bak + kSep + "dir.txt");
    file(src + kSep + "fifo.txt", "content", kNew);
    ASSERT_TRUE(test::makeSpecial(bak + kSep + "fifo.txt"));
    listed(100);

    for (const char* name : {"ro.txt", "dir.txt", "fifo.txt"}) {
        SCOPED_TRACE(name);
        view = RecordingView {};
        run(name);
        EXPECT_TRUE(view.prompts.empty());
        EXPECT_TRUE(view.sourceGone.empty());
        EXPECT_TRUE(view.percent.empty());
        // "Current file :" keeps the source until the next file.
        EXPECT_EQ(view.currentFile, std::vector<std::string> {src + kSep + name});
    }
    EXPECT_EQ(test::readFile(bak + kSep + "ro.txt"), "old");
    EXPECT_EQ(test::mtimeOf(bak + kSep + "ro.txt"), kOld);
    EXPECT_EQ(state.bytesDone, 0);
    EXPECT_EQ(state.bytesToCopy, 100);
    EXPECT_EQ(namesIn(bak), (std::vector<std::string> {"dir.txt", "fifo.txt", "ro.txt"}));
}

TEST_F(CopyStepTest, EmptyFileGivesAnEmptyCopyWithTheSourcesAge)
{
    file(src + kSep + "empty", "", kNew);
    listed(0);

    run("empty");

    EXPECT_TRUE(test::exists(bak + kSep + "empty"));
    EXPECT_EQ(test::readFile(bak + kSep + "empty"), "");
    EXPECT_EQ(test::mtimeOf(bak + kSep + "empty"), kNew);
    EXPECT_EQ(state.bytesDone, 0);
    // Nothing of nothing: no percentage, and nothing divided by zero.
    EXPECT_TRUE(view.percent.empty());
    EXPECT_EQ(view.remaining, std::vector<double> {0});
    EXPECT_EQ(view.barMaximum, std::vector<int> {0});
}

TEST_F(CopyStepTest, SourceGoneIsReportedAndNotAccounted)
{
    listed(10);
    ASSERT_TRUE(test::makeSpecial(src + kSep + "fifo")); // never a file to copy
    for (const char* name : {"gone.txt", "fifo"}) {
        view = RecordingView {};
        run(name);
        EXPECT_EQ(view.sourceGone, std::vector<std::string> {"File " + src + kSep + name
                                                             + "\r\n does not exist anymore on source ! Skipping ..."});
        EXPECT_TRUE(view.currentFile.empty());
    }
    EXPECT_EQ(state.bytesDone, 0);
    EXPECT_EQ(state.bytesToCopy, 10);
    EXPECT_FALSE(test::exists(bak + kSep + "gone.txt"));
}

TEST_F(CopyStepTest, GrownSourceCopiedWholeAndRemainingShowsZero)
{
    file(src + kSep + "a.txt", std::string(5000, 'g'), kNew);
    listed(1000); // listed when it was smaller

    run("a.txt");

    EXPECT_EQ(test::readFile(bak + kSep + "a.txt").size(), 5000u);
    EXPECT_EQ(state.bytesToCopy, -4000);
    EXPECT_EQ(view.remaining, std::vector<double> {0});
    // A copy's accounting never forces the bar; the percentage is capped.
    EXPECT_EQ(view.percent, std::vector<int> {100});
}

TEST_F(CopyStepTest, SourceChangedDuringTheCopyLeavesTheCopyOlder)
{
    file(src + kSep + "a.txt", std::string(3 * kCopyChunk, 'c'), kOld);
    listed(3 * kCopyChunk);
    // Between the first and the second chunk.
    view.onBarPosition = [&](int position) {
        if (position == static_cast<int>(kCopyChunk))
            test::setMtime(src + kSep + "a.txt", kNew);
    };
    run("a.txt");
    EXPECT_EQ(test::mtimeOf(bak + kSep + "a.txt"), kOld);
    EXPECT_LT(platform::fileAge(bak + kSep + "a.txt"), platform::fileAge(src + kSep + "a.txt"));
}

TEST_F(CopyStepTest, AFileThatGrowsDuringItsCopyIsCopiedAsItWasWhenItBegan)
{
    // Bytes added between two chunks are not in the copy (not even in its last
    // read): it holds what the file held when its copy began, and its age.
    const std::string start(2 * kCopyChunk + 10, 's');
    file(src + kSep + "log.txt", start, kOld);
    listed(static_cast<double>(start.size()));
    view.onBarPosition = [&](int position) {
        if (position == static_cast<int>(kCopyChunk)) {
            test::writeFile(src + kSep + "log.txt", start + std::string(3 * kCopyChunk, 'g'));
            test::setMtime(src + kSep + "log.txt", kNew);
        }
    };
    run("log.txt");
    EXPECT_EQ(test::readFile(bak + kSep + "log.txt"), start);
    EXPECT_EQ(test::mtimeOf(bak + kSep + "log.txt"), kOld);
}

TEST_F(CopyStepTest, NonUtf8NameIsCopiedByteExact)
{
    const std::string name = "caf\xe9-\xff\xfe.txt";
    file(src + kSep + name, "bytes", kNew);
    listed(5);
    run(name);
    EXPECT_EQ(test::readFile(bak + kSep + name), "bytes");
    EXPECT_EQ(namesIn(bak), std::vector<std::string> {name});
}

#ifndef _WIN32
using test::FileSizeLimit;

TEST_F(CopyStepTest, ACopyLargerThanTheDriveHoldsIsSkipped)
{
    // "File too large" (FAT32 refuses files of 4 GiB, a file-size limit any
    // size): the copy is skipped like one that cannot be created, without a
    // word and not accounted; the old copy stays and no temporary file.
    const std::string oldCopy = "the previous good backup copy";
    file(src + kSep + "big.bin", std::string(100000, 'b'), kNew);
    file(bak + kSep + "big.bin", oldCopy, kOld);
    file(src + kSep + "new.bin", std::string(100000, 'n'), kNew);
    listed(200000);

    for (const char* name : {"big.bin", "new.bin"}) {
        SCOPED_TRACE(name);
        view = RecordingView {};
        {
            FileSizeLimit limit(10000);
            EXPECT_NO_THROW(run(name));
        }
        EXPECT_TRUE(view.percent.empty());
        EXPECT_TRUE(view.prompts.empty());
    }
    EXPECT_EQ(test::readFile(bak + kSep + "big.bin"), oldCopy);
    EXPECT_EQ(test::mtimeOf(bak + kSep + "big.bin"), kOld);
    EXPECT_EQ(namesIn(bak), std::vector<std::string> {"big.bin"});
    EXPECT_EQ(state.bytesDone, 0);
    EXPECT_EQ(state.bytesToCopy, 200000);
}

TEST_F(CopyStepTest, AFullDestinationEndsThePassAndKeepsTheOldCopy)
{
    // The destination's own failure (here no space left, on a small file
    // system of the child's own) is thrown with the OS's reason, for the pass
    // to stop on; the old copy stays and no temporary file takes up room.
    const std::string oldCopy = "the previous good backup copy";
    file(src + kSep + "big.bin", std::string(300000, 'b'), kNew);
    file(src + kSep + "new.bin", std::string(300000, 'n'), kNew);
    listed(600000);
    const test::ChildReport report = test::runInChild([&](const auto& say) {
        if (!test::mountSmallFileSystem(bak, "128k")) {
            say("skip: no private small file system here");
            return;
        }
        file(bak + kSep + "big.bin", oldCopy, kOld);
        for (const char* name : {"big.bin", "new.bin"}) {
            try {
                run(name);
                say(std::string(name) + " copied");
            } catch (const Error& e) {
                say(e.what());
            }
        }
        say("old " + test::readFile(bak + kSep + "big.bin"));
        for (const std::string& name : namesIn(bak))
            say("name " + name);
        say("done " + std::to_string(static_cast<long long>(state.bytesDone)));
    });
    if (report.skipped())
        GTEST_SKIP() << report.output;
    ASSERT_TRUE(report.ran) << report.output;
    EXPECT_EQ(report.output, "Unable to write to " + bak + kSep
                                 + "big.bin: No space left on device\n"
                                   "Unable to write to "
                                 + bak + kSep
                                 + "new.bin: No space left on device\n"
                                   "old "
                                 + oldCopy + "\nname big.bin\ndone 0\n");
}

TEST_F(CopyStepTest, AWritableOlderCopyInAFolderThatTakesNoNewFileIsWrittenInPlace)
{
    // A user who may write the older copy but not make files in its folder
    // (root may do both, so the child becomes another user): the copy is
    // written over in place; a new copy cannot be made there and is skipped.
    file(src + kSep + "a.txt", "new content", kNew);
    file(bak + kSep + "a.txt", "old", kOld);
    file(src + kSep + "b.txt", "brand new", kNew);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    for (const std::string& d : {dir / "src", src, dir / "dst"})
        ASSERT_EQ(::chmod(d.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(bak.c_str(), 0755), 0); // the folder: its owner's only
    ASSERT_EQ(::chmod((bak + kSep + "a.txt").c_str(), 0666), 0); // the copy: anyone's
    listed(20);
    const test::ChildReport report = test::runInChild([&](const auto& say) {
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            say("skip: cannot become another user");
            return;
        }
        if (::getuid() != 0 && ::access(bak.c_str(), W_OK) == 0) {
            say("skip: the test runs as the folder's owner");
            return;
        }
        try {
            run("a.txt");
            run("b.txt");
        } catch (const Error& e) {
            say(std::string("error ") + e.what());
        }
        say("a " + test::readFile(bak + kSep + "a.txt"));
        say("age "
            + std::string(
                platform::fileAge(bak + kSep + "a.txt") == platform::fileAge(src + kSep + "a.txt") ? "same" : "other"));
        for (const std::string& name : namesIn(bak))
            say("name " + name);
        say("done " + std::to_string(static_cast<long long>(state.bytesDone)));
    });
    if (report.skipped())
        GTEST_SKIP() << report.output;
    ASSERT_TRUE(report.ran) << report.output;
    // Only a file's owner may give it a chosen time: the copy, another
    // user's, keeps the time of its rewrite.
    EXPECT_EQ(report.output, "a new content\nage other\nname a.txt\ndone 11\n");
}

// Leaves the process no file descriptor beyond the first `spare` free ones,
// so opening fails with EMFILE: a failure that holds for root too.
class DescriptorLimit {
public:
    explicit DescriptorLimit(int spare)
    {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        const int lowestFree = ::dup(0);
        ::close(lowestFree);
        rlimit limit = saved_;
        limit.rlim_cur = static_cast<rlim_t>(lowestFree + spare);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_ {};
};

TEST_F(CopyStepTest, SourceOrCopyThatCannotBeOpenedIsSkippedSilently)
{
    // Without a descriptor the source cannot be opened; with one, the source
    // opens but the backup copy cannot be made. Either way the file is
    // skipped without a message and not accounted, and the old copy stays.
    for (int spare : {0, 1}) {
        SCOPED_TRACE(spare);
        file(src + kSep + "a.txt", "new content", kNew);
        file(bak + kSep + "a.txt", "old", kOld);
        file(src + kSep + "b.txt", "new file", kNew);
        listed(19);
        for (const char* name : {"a.txt", "b.txt"}) {
            view = RecordingView {};
            {
                DescriptorLimit limit(spare);
                run(name);
            }
            EXPECT_TRUE(view.prompts.empty());
            EXPECT_TRUE(view.sourceGone.empty());
            EXPECT_TRUE(view.percent.empty());
            EXPECT_EQ(view.currentFile, std::vector<std::string> {src + kSep + name});
        }
        EXPECT_EQ(test::readFile(bak + kSep + "a.txt"), "old");
        EXPECT_EQ(test::mtimeOf(bak + kSep + "a.txt"), kOld);
        EXPECT_EQ(namesIn(bak), std::vector<std::string> {"a.txt"});
        EXPECT_EQ(state.bytesDone, 0);
    }
    // With descriptors to spare both are copied.
    run("a.txt");
    run("b.txt");
    EXPECT_EQ(test::readFile(bak + kSep + "a.txt"), "new content");
    EXPECT_EQ(test::readFile(bak + kSep + "b.txt"), "new file");
}
#else
// Another program holds a file without sharing it: the source cannot be
// opened for reading, or the backup copy not for writing, as the copy step's
// own opens would find them. Either way the file is skipped without a message
// and not accounted, and the old copy stays.
TEST_F(CopyStepTest, SourceOrCopyHeldByAnotherProgramIsSkippedSilently)
{
    file(src + kSep + "a.txt", "new content", kNew);
    file(bak + kSep + "a.txt", "old", kOld);
    listed(11);
    for (const std::string& held : {src + kSep + "a.txt", bak + kSep + "a.txt"}) {
        SCOPED_TRACE(held);
        view = RecordingView {};
        const HANDLE h = ::CreateFileA(held.c_str(), GENERIC_READ, held.rfind(src, 0) == 0 ? 0 : FILE_SHARE_READ,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        run("a.txt");
        ::CloseHandle(h);
        EXPECT_TRUE(view.prompts.empty());
        EXPECT_TRUE(view.sourceGone.empty());
        EXPECT_TRUE(view.percent.empty());
        EXPECT_EQ(view.currentFile, std::vector<std::string> {src + kSep + "a.txt"});
        EXPECT_EQ(test::readFile(bak + kSep + "a.txt"), "old");
        EXPECT_EQ(namesIn(bak), std::vector<std::string> {"a.txt"});
        EXPECT_EQ(state.bytesDone, 0);
    }
    run("a.txt");
    EXPECT_EQ(test::readFile(bak + kSep + "a.txt"), "new content");
}
#endif

TEST_F(CopyStepTest, LeftoversOfAKilledRunAreRemovedByTheNextCopy)
{
    // Our own temporary names go; anything else stays.
    file(bak + kSep + ".~arvento-Ab3xY9", "half a copy", kOld);
    file(bak + kSep + ".~arvento-Ab3xY", "user file", kOld);
    file(bak + kSep + ".~arvento-Ab3xY9z", "user file", kOld);
    file(bak + kSep + "keep.txt", "user file", kOld);
    test::makeDirs(bak + kSep + ".~arvento-dirdir");
    file(src + kSep + "a.txt", "a", kNew);
    listed(1);

    run("a.txt");

    EXPECT_EQ(namesIn(bak), (std::vector<std::string> {".~arvento-Ab3xY", ".~arvento-Ab3xY9z", ".~arvento-dirdir",
                                                       "a.txt", "keep.txt"}));
}

TEST(OverallPercent, RoundsHalvesToEvenAndStaysInRange)
{
    const struct {
        double done, total;
        int percent;
    } cases[] = {
        {99.5, 100, 100}, {98.5, 100, 98}, {0.5, 100, 0}, {1.5, 100, 2}, {50, 100, 50}, {250, 100, 100},
        {-1, 100, 0},     {1e300, 1, 100}, {1, 3, 33},    {0, 0, -1},    {5, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OverallPercent(c.done, c.total), c.percent) << c.done << " / " << c.total;
}

TEST(FileBarScale, LargeFilesAreScaledIntoTheBarsRange)
{
    const std::int64_t two31 = std::int64_t {1} << 31;
    const struct {
        std::int64_t size;
        int maximum;
    } cases[] = {
        {0, 0},
        {4097, 4097},
        {two31 - 1, INT_MAX},
        {two31, 1 << 30},
        {two31 * 3 + 5, (3 << 29) + 1},
        {std::int64_t {1} << 50, 1 << 30},
    };
    for (const auto& c : cases) {
        const FileBarScale bar(c.size);
        EXPECT_EQ(bar.maximum(), c.maximum) << c.size;
        EXPECT_EQ(bar.position(c.size), c.maximum) << c.size;
        EXPECT_EQ(bar.position(c.size + 100000), c.maximum) << c.size; // a grown file
        EXPECT_EQ(bar.position(0), 0);
    }
    EXPECT_EQ(FileBarScale(two31 * 2).position(two31), 1 << 29); // half way
}

} // namespace
} // namespace arvento
