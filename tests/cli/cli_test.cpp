// The command line of the real program on real trees, as a scheduler and a
// person at a terminal meet it: the program is copied beside a set file of
// the test's own and started as a child, with no display, its output read
// from pipes or from a terminal (a pty) of the test's. What it copies is
// compared with what the window's run session makes of the same tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "run/run_session.h"
#include "sets/backup_set.h"
#include "sets/profile_file.h"
#include "sets/set_file.h"
#include "support/mailbox_reader.h"
#include "support/set_files.h"
#include "support/temp_dir.h"

namespace arvento {
namespace {

using test::TempDir;

// Fixed set identifiers reused across tests; the same identifier names a different set in
// different tests.
const std::string kDocsId = "{0D0C5000-0000-4000-8000-000000000001}";
const std::string kMailId = "{0D0C5000-0000-4000-8000-000000000002}";
const std::string kTwinId = "{0D0C5000-0000-4000-8000-000000000003}";
// Times in seconds since the epoch. kNew is later, so a copy stamped kNew counts as newer than a
// file stamped kOld.
constexpr std::int64_t kOld = 1600000000;
constexpr std::int64_t kNew = 1700000000;

struct Outcome {
    // Stays -1 when the pipes cannot be made and no program runs.
    int code = -1;
    std::string out;
    std::string err;
};

// The program's environment: no display, no platform plug-in asked for.
void childEnvironment()
{
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    ::setenv("LC_ALL", "C.UTF-8", 1);
}

// The pointers point into args, which is why it is taken by non-const reference; args must outlive
// the vector, and execv needs the final null.
std::vector<char*> argvOf(const std::string& program, std::vector<std::string>& args)
{
    std::vector<char*> argv {const_cast<char*>(program.c_str())};
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

int exitCodeOf(pid_t pid)
{
    int status = 0;
    // Retries when a signal interrupts the wait. A child killed by a signal reports 128 plus its
    // number, so SIGKILL gives 137.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Without a terminal: stdin from /dev/null, stdout and stderr into pipes.
Outcome runPiped(const std::string& program, std::vector<std::string> args)
{
    int out[2], err[2];
    // If either pipe fails, the default Outcome with code -1 is returned.
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        childEnvironment();
        // Standard input comes from /dev/null, so the program sees no terminal on any of its
        // streams and any read gets end of file.
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        std::vector<char*> argv = argvOf(program, args);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    Outcome outcome;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&outcome.out, &outcome.err};
    // Both pipes are polled together until both have closed, so a child that fills one pipe is
    // never stuck while the other is being read.
    for (int open = 2; open > 0;) {
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP is included so that a closed pipe is still read, returns 0 and gets closed.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                into[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                // A negative descriptor is skipped by poll and by this loop.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // The child is reaped only after both streams are done, so its whole output is in the outcome.
    outcome.code = exitCodeOf(pid);
    return outcome;
}

// On a terminal of the test's own: what the program writes is read back,
// and the test types the answers.
class TerminalRun {
public:
    TerminalRun(const std::string& program, std::vector<std::string> args)
    {
        winsize size {};
        size.ws_col = 200;
        size.ws_row = 50;
        // forkpty gives the child a new terminal, 200 columns by 50 rows, as its controlling
        // terminal; it returns -1 on failure, and started() then reports false.
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            childEnvironment();
            std::vector<char*> argv = argvOf(program, args);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
    }
    ~TerminalRun()
    {
        // If finish() has not reaped the child, it is killed and reaped here so that no process
        // outlives the test.
        if (pid_ > 0 && code_ < 0) {
            ::kill(pid_, SIGKILL);
            exitCodeOf(pid_);
        }
        if (master_ >= 0)
            ::close(master_);
    }

    bool started() const { return pid_ > 0 && master_ >= 0; }

    // Reads until the output holds the text; false when the program ended
    // (or a minute passed) first.
    bool waitFor(const std::string& text)
    {
        // Searches only after the end of the previous match, so two waits for the same text need
        // two occurrences. Each read waits at most 60 seconds.
        while (output_.find(text, seen_) == std::string::npos) {
            if (!readSome(60000))
                return false;
        }
        seen_ = output_.find(text, seen_) + text.size();
        return true;
    }
    // The (void)! discards the write result without a warning about an unused return value.
    void type(const std::string& line) { (void)!::write(master_, line.data(), line.size()); }

    // Reads to the end and returns the exit code.
    int finish()
    {
        // Reads until the program closes the terminal or 60 seconds pass with no output, then
        // reaps it.
        while (readSome(60000)) {}
        code_ = exitCodeOf(pid_);
        return code_;
    }
    const std::string& output() const { return output_; }

private:
    bool readSome(int timeoutMs)
    {
        pollfd fd {master_, POLLIN, 0};
        if (::poll(&fd, 1, timeoutMs) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0)
            return false; // EIO: the program closed the terminal
        output_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    int code_ = -1;
    std::string output_;
    std::size_t seen_ = 0;
};

// The lines of a text, "\r\n" and "\n" alike.
std::vector<std::string> linesOf(const std::string& text)
{
    // Drops every '\r' and splits at '\n'. "a\r\nb" gives {"a", "b"}, while "a\n" gives {"a"} with
    // no empty last line.
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

std::vector<std::string> split(const std::string& line, char separator)
{
    // Starts with one empty field, so "" gives {""} and "a\t\tb" gives three fields, the middle
    // one empty.
    std::vector<std::string> fields(1);
    for (const char c : line) {
        if (c == separator)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A source tree and destination per set, the program beside its set file.
struct Sandbox {
    // dir is declared first, so it exists before program and setFile are built from it.
    TempDir dir;
    std::string program = dir / "bin/arvento";
    std::string setFile = dir / "bin/arvento.ini";

    Sandbox()
    {
        test::makeDirs(dir / "bin");
        // The built program is copied into bin so that bin/arvento.ini is its set file.
        test::writeFile(program, test::readFile(ARVENTO_PROGRAM));
        ::chmod(program.c_str(), 0755);
    }
    std::string source(const std::string& set) const { return dir / ("src/" + set); }
    std::string destination(const std::string& set) const { return dir / ("dst/" + set); }
    // The backup folder is the destination with the set's folder name added, as in dst/Docs/Docs.
    std::string backup(const std::string& set) const { return destination(set) + "/" + set; }
    void file(const std::string& set, const std::string& relative, const std::string& content,
              std::int64_t mtime = kOld) const
    {
        const std::string path = source(set) + "/" + relative;
        test::writeFile(path, content);
        test::setMtime(path, mtime);
    }
    void backupCopy(const std::string& set, const std::string& relative, const std::string& content,
                    std::int64_t mtime) const
    {
        const std::string path = backup(set) + "/" + relative;
        test::writeFile(path, content);
        test::setMtime(path, mtime);
    }
    // A set over src/<folder> into dst/<folder>, both made.
    std::string section(const std::string& id, const std::string& name, const std::string& folder,
                        const std::string& date = "") const
    {
        // Both folders are made, so a set built with it never counts as missing a directory.
        test::makeDirs(source(folder));
        test::makeDirs(destination(folder));
        return test::setSection(id, test::SetKeys(name, source(folder), destination(folder), "yes", "*.*", date));
    }
    void sets(const std::string& bytes) const { test::writeFile(setFile, bytes); }

    Outcome run(std::vector<std::string> args) const { return runPiped(program, std::move(args)); }
};

// Every file below a folder with its bytes and time, by relative path.
std::vector<std::string> treeOf(const std::string& root, const std::string& relative = "")
{
    // Gives one entry per file, "path mtime content", recursing into subfolders so that two trees
    // can be compared as lists.
    std::vector<std::string> entries;
    const std::string folder = relative.empty() ? root : root + "/" + relative;
    for (const std::string& name : test::namesIn(folder)) {
        const std::string path = relative.empty() ? name : relative + "/" + name;
        const std::string full = root + "/" + path;
        // A path followed by "/." exists only when the path is a directory.
        if (test::exists(full + "/.")) {
            for (std::string& inner : treeOf(root, path))
                entries.push_back(std::move(inner));
        } else {
            entries.push_back(path + " " + std::to_string(test::mtimeOf(full)) + " " + test::readFile(full));
        }
    }
    return entries;
}

TEST(CommandLine, ListOnAPipeIsTabSeparatedWithTabsLineBreaksAndBackslashesEscaped)
{
    Sandbox box;
    box.file("Docs", "a.txt", "a");
    box.file("Mail", "m.txt", "m");
    box.backupCopy("Mail", "m.txt", "m", kOld);
    box.file("Old", "o.txt", "new", kNew);
    box.backupCopy("Old", "o.txt", "old", kOld);
    // The first name holds a tab and a backslash, so its listed form shows how both are escaped.
    box.sets(box.section(kDocsId, "Docs\tand\\more", "Docs")
             + box.section(kMailId, "Mail", "Mail", "15/12/2026 08:00:00")
             + box.section(kTwinId, "Old", "Old", "14/12/2026 08:00:00")
             + test::setSection(
                 "{0D0C5000-0000-4000-8000-000000000004}",
                 test::SetKeys("Gone", box.dir / "nowhere", box.destination("Docs"), "yes", "*.*", "yesterday")));
    const Outcome listed = box.run({"--list"});
    ASSERT_EQ(listed.code, 0) << listed.err;
    const std::vector<std::string> lines = linesOf(listed.out);
    // A tab in a name is printed as \t and a backslash as \\, so every line splits into exactly
    // six fields.
    const std::vector<std::vector<std::string>> expected = {
        {"Docs\\tand\\\\more", "Never run", "Never run: this set has not been run yet.", box.source("Docs"),
         box.destination("Docs"), "not available"},
        {"Mail", "Current", "", box.source("Mail"), box.destination("Mail"), "15/12/2026 08:00:00"},
        {"Old", "Not current", "Not current: the backup copy of o.txt is older than the file.", box.source("Old"),
         box.destination("Old"), "14/12/2026 08:00:00"},
        {"Gone", "Directory missing", "Source directory not found: " + box.dir / "nowhere", box.dir / "nowhere",
         box.destination("Docs"), "yesterday"},
    };
    ASSERT_EQ(lines.size(), expected.size()) << listed.out;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        std::vector<std::string> fields = split(lines[i], '\t');
        ASSERT_EQ(fields.size(), 6u) << lines[i];
        // A current set's reason says when it was worked out, in the locale's words.
        if (expected[i][1] == "Current") {
            EXPECT_TRUE(fields[2].starts_with("Current as of ")) << fields[2];
            fields[2].clear();
        }
        EXPECT_EQ(fields, expected[i]);
    }
}

TEST(CommandLine, ListOnATerminalIsATableWithAlignedColumns)
{
    Sandbox box;
    box.file("Docs", "a.txt", "a");
    box.sets(box.section(kDocsId, "Docs", "Docs") + box.section(kMailId, "A longer name", "Mail", "yesterday"));
    TerminalRun terminal(box.program, {"--list"});
    ASSERT_TRUE(terminal.started());
    ASSERT_EQ(terminal.finish(), 0) << terminal.output();
    const std::vector<std::string> lines = linesOf(terminal.output());
    // One heading line and one line per set.
    ASSERT_EQ(lines.size(), 3u) << terminal.output();
    EXPECT_TRUE(lines[0].starts_with("Name ")) << lines[0];
    EXPECT_EQ(lines[0].find('\t'), std::string::npos);
    // Each column starts at the same place on every line.
    for (const char* heading : {"Status", "Reason", "Source", "Destination", "Last run"}) {
        const std::size_t at = lines[0].find(heading);
        ASSERT_NE(at, std::string::npos) << heading;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i][at - 1], ' ') << heading << " in " << lines[i];
            EXPECT_NE(lines[i][at], ' ') << heading << " in " << lines[i];
        }
    }
    EXPECT_TRUE(lines[1].starts_with("Docs ")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("A longer name ")) << lines[2];
}

TEST(CommandLine, ARunCopiesWhatTheWindowsRunSessionCopies)
{
    Sandbox box;
    const std::vector<std::pair<std::string, std::int64_t>> files
        = {{"a.txt", kOld}, {"sub/b.doc", kNew}, {"sub/deeper/c.txt", kOld + 2}, {"d e.txt", -86400 * 365 * 10}};
    for (const char* folder : {"Docs", "Twin"})
        for (const auto& [name, mtime] : files)
            box.file(folder, name, "content of " + name, mtime);
    // The same tree in a set of its own, run as the run window runs it.
    box.sets(box.section(kDocsId, "Docs", "Docs") + box.section(kTwinId, "Twin", "Twin"));
    const Outcome run = box.run({"--run", "Docs"});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    // Without a terminal: the summary line alone.
    ASSERT_EQ(linesOf(run.out).size(), 1u) << run.out;
    EXPECT_TRUE(run.out.starts_with("Docs: 4 of 4 files backed up or current, 0 left out")) << run.out;

    // The twin set runs in this process through the same RunSession the window uses, listing first
    // and then one pass.
    BackupSet twin = ReadSet(ProfileFile(box.setFile), kTwinId);
    RunSession session(twin, SetFileLocation(box.setFile));
    test::MailboxReader<RunEvent> reader(session.mailbox());
    session.StartListing();
    // waitFor returns null when the event does not arrive, which fails the test here.
    ASSERT_NE(reader.waitFor<run_event::ListingEnded>(), nullptr);
    ASSERT_TRUE(session.StartPass("today"));
    ASSERT_NE(reader.waitFor<run_event::PassEnded>(), nullptr);

    // The same names, times and contents in both backups means the command line copied what the
    // session copied.
    EXPECT_EQ(treeOf(box.backup("Docs")), treeOf(box.backup("Twin")));
    EXPECT_EQ(treeOf(box.backup("Docs")).size(), files.size());
    // The run's date is stamped; the other set's keys are as they were.
    const ProfileFile after(box.setFile);
    EXPECT_NE(after.ReadString(kDocsId, "date", ""), "");
    EXPECT_EQ(after.ReadString(kTwinId, "setname", ""), "Twin");
}

TEST(CommandLine, ExitCodes)
{
    const struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        const char* inErr; // what stderr says
        const char* inOut; // what stdout says
        bool copies; // whether Docs' a.txt was copied
    } cases[] = {
        {"every set named is current", {"--run", "Mail", kMailId}, 0, "Mail: Set is current!", "", false},
        {"a newer backup copy is kept without a terminal",
         {"--run", "Old"},
         1,
         "",
         "Old: left out: SRC_OLD/o.txt (the backup copy is newer and was kept)",
         false},
        {"a missing directory, and the next set still runs",
         {"--run", "Gone", "Docs"},
         1,
         "Gone: Source Directory Not Found.\n\nPossible Reasons:",
         "Docs: 1 of 1 files backed up or current",
         true},
        {"the whole list", {"--run-all"}, 1, "Mail: Set is current!", "Docs: 1 of 1", true},
        {"an unknown set, before anything runs", {"--run", "Docs", "Nobody"}, 2, "no set is named 'Nobody'", "", false},
        {"a name two sets share",
         {"--run", "Twin"},
         2,
         "2 sets are named 'Twin'; name one by its identifier:",
         "",
         false},
        {"a set named by its identifier, in any case",
         {"--run", "{0d0c5000-0000-4000-8000-000000000001}"},
         0,
         "",
         "Docs: 1 of 1",
         true},
        {"--run without a name", {"--run"}, 2, "Missing value after '--run'", "", false},
        {"an unknown option", {"--frobnicate"}, 2, "Unknown option 'frobnicate'", "", false},
        {"two actions", {"--list", "--run-all"}, 2, "give only one of", "", false},
        {"names without --run", {"--list", "Docs"}, 2, "unexpected argument 'Docs'", "", false},
        {"nothing to do", {"--"}, 2, "nothing to do", "", false},
    };
    // Each case gets a fresh sandbox, so no case sees what an earlier one copied or stamped.
    for (const Case& c : cases) {
        Sandbox box;
        box.file("Docs", "a.txt", "a");
        box.file("Mail", "m.txt", "m");
        box.backupCopy("Mail", "m.txt", "m", kOld);
        box.file("Old", "o.txt", "older", kOld);
        // Old's backup copy is newer than its source, so it can be overwritten only when someone
        // answers yes.
        box.backupCopy("Old", "o.txt", "newer", kNew);
        box.sets(box.section(kDocsId, "Docs", "Docs") + box.section(kMailId, "Mail", "Mail", "yesterday")
                 + box.section(kTwinId, "Old", "Old", "yesterday")
                 + test::setSection(
                     "{0D0C5000-0000-4000-8000-000000000004}",
                     test::SetKeys("Gone", box.dir / "nowhere", box.destination("Docs"), "yes", "*.*", "yesterday"))
                 + box.section("{0D0C5000-0000-4000-8000-000000000005}", "Twin", "Twin1")
                 + box.section("{0D0C5000-0000-4000-8000-000000000006}", "Twin", "Twin2"));
        // The set file's bytes are kept so that a case with code 2 can be shown to have left it
        // unchanged.
        const std::string before = test::readFile(box.setFile);
        const Outcome outcome = box.run(c.args);
        EXPECT_EQ(outcome.code, c.code) << c.name << "\n" << outcome.out << outcome.err;
        EXPECT_TRUE(contains(outcome.err, c.inErr)) << c.name << "\n" << outcome.err;
        std::string inOut = c.inOut;
        // SRC_OLD marks where Old's source path goes; that path exists only once the sandbox is
        // made, and 7 is the marker's length.
        if (const std::size_t at = inOut.find("SRC_OLD"); at != std::string::npos)
            inOut.replace(at, 7, box.source("Old"));
        EXPECT_TRUE(contains(outcome.out, inOut)) << c.name << "\n" << outcome.out;
        EXPECT_EQ(test::exists(box.backup("Docs") + "/a.txt"), c.copies) << c.name;
        // The newer backup copy is never overwritten without a person.
        EXPECT_EQ(test::readFile(box.backup("Old") + "/o.txt"), "newer") << c.name;
        if (c.code == 2) {
            // A usage error, code 2, is found before anything runs, so the set file stays byte for
            // byte the same.
            EXPECT_EQ(test::readFile(box.setFile), before) << c.name;
        }
    }
    // The identifiers to choose from are listed.
    Sandbox box;
    // Both identifiers sharing one name must appear in the error text so that the user can pick
    // one.
    box.sets(box.section(kDocsId, "Twin", "A") + box.section(kMailId, "Twin", "B"));
    const Outcome shared = box.run({"--run", "Twin"});
    EXPECT_TRUE(contains(shared.err, kDocsId)) << shared.err;
    EXPECT_TRUE(contains(shared.err, kMailId)) << shared.err;
}

TEST(CommandLine, WhatTheRunWindowReportsAsLeftOutIsPrintedWithItsReason)
{
    Sandbox box;
    box.file("Docs", "sub/f.txt", "mine");
    box.file("Docs", "a.txt", "a");
    box.sets(box.section(kDocsId, "Docs", "Docs"));
    // A link where the backup folder "sub" goes, to a folder outside the
    // destination that holds a file of the same name.
    test::makeDirs(box.backup("Docs"));
    test::writeFile(box.dir / "elsewhere/f.txt", "not yours");
    // The link replaces the backup folder sub. The run must leave f.txt out rather than write
    // through the link into elsewhere.
    ASSERT_EQ(::symlink((box.dir / "elsewhere").c_str(), (box.backup("Docs") + "/sub").c_str()), 0);
    const Outcome outcome = box.run({"--run", "Docs"});
    EXPECT_EQ(outcome.code, 1) << outcome.out << outcome.err;
    EXPECT_TRUE(contains(outcome.out,
                         "Docs: left out: " + box.source("Docs") + "/sub/f.txt (a link stands in the destination)"))
        << outcome.out;
    EXPECT_TRUE(contains(outcome.out, "1 left out")) << outcome.out;
    // The file outside the destination is untouched, and the set's other file is still copied.
    EXPECT_EQ(test::readFile(box.dir / "elsewhere/f.txt"), "not yours");
    EXPECT_EQ(test::readFile(box.backup("Docs") + "/a.txt"), "a");
}

TEST(CommandLine, HelpAndVersion)
{
    Sandbox box;
    const Outcome help = box.run({"--help"});
    EXPECT_EQ(help.code, 0);
    for (const char* part :
         {"--list", "--run <NAME>", "--run-all", "--version", "Exit codes:", "  0  ", "  1  ", "  2  "})
        EXPECT_TRUE(contains(help.out, part)) << part << "\n" << help.out;
    const Outcome version = box.run({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "Arvento 2.3\n");
}

TEST(CommandLine, OnATerminalTheQuestionIsAskedAsTheWindowAsksIt)
{
    const struct Case {
        const char* answer;
        const char* backupAfter;
        int code;
    } cases[] = {
        {"y\n", "older", 0},  {"ya\n", "older", 0},        {"n\n", "newer", 1},
        {"na\n", "newer", 1}, {"maybe\nno\n", "newer", 1},
    };
    for (const Case& c : cases) {
        Sandbox box;
        box.file("Old", "o.txt", "older", kOld);
        box.backupCopy("Old", "o.txt", "newer", kNew);
        box.sets(box.section(kTwinId, "Old", "Old", "yesterday"));
        TerminalRun terminal(box.program, {"--run", "Old"});
        ASSERT_TRUE(terminal.started());
        ASSERT_TRUE(terminal.waitFor("Overwrite file ?")) << terminal.output();
        ASSERT_TRUE(terminal.waitFor("[y] Yes  [n] No  [ya] Yes to All  [na] No to All")) << terminal.output();
        terminal.type(c.answer);
        EXPECT_EQ(terminal.finish(), c.code) << c.answer << terminal.output();
        EXPECT_EQ(test::readFile(box.backup("Old") + "/o.txt"), c.backupAfter) << c.answer;
        // A kept copy is reported as left out, with the source path.
        if (c.code != 0) {
            EXPECT_TRUE(contains(terminal.output(), "left out: " + box.source("Old") + "/o.txt")) << terminal.output();
        }
    }
}

TEST(CommandLine, TwoRunsOfOneSetNeverOverlap)
{
    Sandbox box;
    // Twenty files of 1000 to 1019 bytes each, so any torn copy shows as a wrong length or wrong
    // content.
    for (int i = 0; i < 20; ++i)
        box.file("Docs", "f" + std::to_string(i) + ".txt", std::string(1000 + i, 'x'));
    // f0's backup is newer, so the first run stops at the overwrite question while it holds the
    // set.
    box.backupCopy("Docs", "f0.txt", "newer", kNew);
    box.sets(box.section(kDocsId, "Docs", "Docs") + box.section(kMailId, "Mail", "Mail"));
    // The first run waits on its terminal for an answer, holding its set.
    TerminalRun first(box.program, {"--run", "Docs"});
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.waitFor("Overwrite file ?")) << first.output();

    // The second is refused and says so; the next set it names still runs.
    const Outcome second = box.run({"--run", "Docs", "Mail"});
    EXPECT_EQ(second.code, 1) << second.out << second.err;
    EXPECT_TRUE(contains(second.err, "Docs: This set is running elsewhere.")) << second.err;
    EXPECT_TRUE(contains(second.out, "Mail: 0 of 0 files")) << second.out;

    first.type("y\n");
    EXPECT_EQ(first.finish(), 0) << first.output();
    // Nothing corrupt: every copy whole, the set file whole.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(test::readFile(box.backup("Docs") + "/f" + std::to_string(i) + ".txt"), std::string(1000 + i, 'x'));
    const ProfileFile after(box.setFile);
    EXPECT_EQ(after.ReadSections(), (std::vector<std::string> {kDocsId, kMailId}));
    // And once it is over, the set runs again (found current).
    const Outcome again = box.run({"--run", "Docs"});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_TRUE(contains(again.err, "Docs: Set is current!")) << again.err;

    // A window holding the set's run lock keeps a run out the same way.
    const SetRunLock window(box.setFile, kDocsId);
    const Outcome beside = box.run({"--run", "Docs"});
    EXPECT_EQ(beside.code, 1);
    EXPECT_TRUE(contains(beside.err, "This set is running elsewhere.")) << beside.err;
}

TEST(CommandLine, AnEditSavedDuringARunAndTheRunsDateAreBothKept)
{
    Sandbox box;
    box.file("Docs", "a.txt", "older", kOld);
    box.backupCopy("Docs", "a.txt", "newer", kNew);
    box.sets(box.section(kDocsId, "Docs", "Docs", "long ago") + box.section(kMailId, "Mail", "Mail"));
    // The window's set-file object, made (and the file read) before the run.
    ProfileFile window(box.setFile);

    TerminalRun run(box.program, {"--run", "Docs"});
    ASSERT_TRUE(run.started());
    // By the question the run has stamped its date.
    ASSERT_TRUE(run.waitFor("Overwrite file ?")) << run.output();
    // The file is read again here so that the stamp the run wrote is seen.
    const std::string stamped = ProfileFile(box.setFile).ReadString(kDocsId, "date", "");
    EXPECT_NE(stamped, "long ago");

    window.WriteString(kMailId, "filter", "*.txt");
    window.WriteString(kDocsId, "setname", "My Docs");
    // The edits are saved while the run still waits at the question.
    window.flush();
    run.type("n\n");
    EXPECT_EQ(run.finish(), 1) << run.output();

    const ProfileFile after(box.setFile);
    // After the run ends, its stamp and the saved edits are both in the file, and the key touched
    // by neither is unchanged.
    EXPECT_EQ(after.ReadString(kDocsId, "date", ""), stamped);
    EXPECT_EQ(after.ReadString(kDocsId, "setname", ""), "My Docs");
    EXPECT_EQ(after.ReadString(kMailId, "filter", ""), "*.txt");
    EXPECT_EQ(after.ReadString(kDocsId, "source", ""), box.source("Docs"));
}

} // namespace
} // namespace arvento
