// Trees that try a backup tool: links where copies go, private files, folders
// that cannot be read, paths too long to name, links inside the source, a
// read-only drive. For each: what the backup holds, the set's status and why,
// and the run report's lines. On POSIX each case runs in a child process of
// its own, as another user where it needs one (root reads everything), or
// with a private mount; on Windows the cases with links run on the links the
// Windows leg makes (see the Windows half below).
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/files.h"
#include "run/run_control.h"
#include "run/run_session.h"
#include "scan/tree_walk.h"
#include "status/set_status.h"
#include "support/mailbox_reader.h"
#include "support/set_files.h"
#include "support/temp_dir.h"
#ifndef _WIN32
#include "support/child_process.h"
#include "support/deep_path.h"
#endif

namespace arvento {
namespace {

using namespace run_event;

const std::string kId = "C0000000-0000-0000-0000-0000000000AB";
constexpr std::int64_t kOld = 1600000000;
constexpr std::int64_t kNew = 1700000000;

// A path as the lines show it: relative to the source, a path of kilobytes
// by its start.
std::string shown(std::string path)
{
    return path.size() > 100 ? path.substr(0, 12) + "..." : path;
}

std::string relativeTo(const std::string& base, const std::string& path)
{
    if (path == base)
        return ".";
    return shown(path.rfind(base + test::kSep, 0) == 0 ? path.substr(base.size() + 1) : path);
}

const char* differenceName(CopyDifference d)
{
    switch (d) {
    case CopyDifference::NoCopy:
        return "no copy";
    case CopyDifference::CopyOlder:
        return "copy older";
    case CopyDifference::SameAgeOtherSize:
        return "other size";
    case CopyDifference::CopyNewer:
        return "copy newer";
    case CopyDifference::Unreadable:
        return "unreadable";
    case CopyDifference::PathTooLong:
        return "too long";
    }
    return "?";
}

BackupSet docsSet(const std::string& src, const std::string& dst)
{
    BackupSet s;
    s.id = kId;
    s.name = "Docs";
    s.source = src;
    s.destination = dst;
    s.filter = "*.*";
    s.sub = "yes";
    s.date = "12/15/2026 10:00:00";
    return s;
}

// Lists and runs the set once, then works out its status: the lines say what
// the report held, how the pass ended and what the status is. Paths under
// `top` are shown from "~".
std::vector<std::string> runAndCheck(const BackupSet& set, const std::string& setFile, const std::string& top)
{
    std::vector<std::string> lines;
    {
        RunSession session(set, SetFileLocation(setFile));
        test::MailboxReader<RunEvent> reader(session.mailbox());
        session.StartListing();
        if (!reader.waitFor<ListingEnded>())
            return {"listing never ended"};
        if (!session.StartPass("12/15/2026 10:00:00"))
            return {"no pass"};
        const PassEnded* ended = reader.waitFor<PassEnded>();
        if (!ended)
            return {"pass never ended"};
        for (const RunEvent& event : reader.values())
            if (const auto* left = std::get_if<FileLeftOut>(&event))
                lines.push_back("report " + relativeTo(set.source, left->path) + " - " + left->reason);
        if (!ended->error.empty()) {
            std::string error = ended->error;
            for (std::size_t at; (at = error.find(top)) != std::string::npos;)
                error.replace(at, top.size(), "~");
            lines.push_back("error " + error);
        }
        lines.push_back("backed up " + std::to_string(ended->filesBackedUp));
    }
    const SetStatusReport status = ReportSetStatus(set);
    std::string said = "status " + std::to_string(status.status);
    if (status.status == NotCurrent)
        said += " " + std::string(differenceName(status.changed.difference)) + " "
                + (status.changed.path.empty() ? "." : shown(status.changed.path));
    lines.push_back(said);
    return lines;
}

// The bytes the room check counts for the set's files.
long long bytesToWrite(const BackupSet& set)
{
    std::deque<std::string> files;
    WalkFileList(set, [&files](const std::string& path) { files.push_back(path); });
    return static_cast<long long>(BytesToWrite(files, BackupMapping(set.source, set.destination)));
}

#ifndef _WIN32
constexpr uid_t kNobody = 65534;

struct Tree {
    test::TempDir dir;
    std::string src = dir / "src/Docs";
    std::string dst = dir / "dst";
    std::string bak = dir / "dst/Docs";
    std::string setFile = dir / "sets/arvento.ini";

    void file(const std::string& relative, const std::string& content, mode_t mode = 0644,
              std::int64_t mtime = kNew) const
    {
        test::writeFile(src + "/" + relative, content);
        test::setMtime(src + "/" + relative, mtime);
        ::chmod((src + "/" + relative).c_str(), mode);
    }
    BackupSet set() const { return docsSet(src, dst); }
};

std::string modeOf(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return "none";
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return (S_ISLNK(st.st_mode) ? "link " : S_ISDIR(st.st_mode) ? "dir " : "file ") + std::string(text);
}

std::vector<std::string> runAndCheck(const Tree& tree)
{
    return runAndCheck(tree.set(), tree.setFile, tree.dir.path());
}

// Everything below the folder, owned by the user who runs the case.
void giveTree(const std::string& path, uid_t uid)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return;
    (void)::lchown(path.c_str(), uid, uid);
    if (S_ISDIR(st.st_mode))
        for (const std::string& name : test::namesIn(path))
            giveTree(path + "/" + name, uid);
}

struct Case {
    const char* name;
    // Makes the tree (as root, before the case's user takes it over).
    std::function<void(Tree&)> make;
    // Run as an unprivileged user (what root may read must not be readable).
    bool asUser = false;
    // A private mount or other set-up in the child; false: skip, with why in `skip`.
    std::function<bool(Tree&, std::string& skip)> inChild;
    // The lines of runAndCheck, then those of `look`.
    std::vector<std::string> expected;
    std::function<std::vector<std::string>(const Tree&)> look;
};

std::vector<Case> cases()
{
    std::vector<Case> all;
    all.push_back({"a link where a backup folder goes",
                   [](Tree& t) {
                       t.file("sub/file.txt", "new content", 0644, kNew);
                       t.file("top.txt", "top");
                       test::writeFile(t.dir / "outside/file.txt", "precious");
                       test::setMtime(t.dir / "outside/file.txt", kOld);
                       test::makeDirs(t.bak);
                       ASSERT_EQ(::symlink((t.dir / "outside").c_str(), (t.bak + "/sub").c_str()), 0);
                   },
                   false,
                   {},
                   {"report sub/file.txt - a link stands in the destination", "backed up 1",
                    "status 2 no copy sub/file.txt", "outside precious", "link kept link", "bytes 11"},
                   [](const Tree& t) {
                       return std::vector<std::string> {"outside " + test::readFile(t.dir / "outside/file.txt"),
                                                        "link kept " + modeOf(t.bak + "/sub").substr(0, 4),
                                                        "bytes " + std::to_string(bytesToWrite(t.set()))};
                   }});
    all.push_back({"a link where a copy goes, to a file just like its source",
                   [](Tree& t) {
                       // Through the link the copy would look current: it is no copy of ours.
                       t.file("a.txt", "same content");
                       test::writeFile(t.dir / "outside/a.txt", "same content");
                       test::setMtime(t.dir / "outside/a.txt", kNew);
                       test::makeDirs(t.bak);
                       ASSERT_EQ(::symlink((t.dir / "outside/a.txt").c_str(), (t.bak + "/a.txt").c_str()), 0);
                   },
                   false,
                   {},
                   {"report a.txt - a link stands in the destination", "backed up 0", "status 2 no copy a.txt",
                    "link kept link", "bytes 12"},
                   [](const Tree& t) {
                       // The room check counts it too: through the link it would look current.
                       return std::vector<std::string> {"link kept " + modeOf(t.bak + "/a.txt").substr(0, 4),
                                                        "bytes " + std::to_string(bytesToWrite(t.set()))};
                   }});
    all.push_back({"private, shared and runnable files and folders keep their modes",
                   [](Tree& t) {
                       t.file("private.txt", "p", 0600);
                       t.file("run.sh", "r", 0755);
                       t.file("readonly.txt", "r", 0444);
                       t.file("box/inner.txt", "i", 0640);
                       ::chmod((t.src + "/box").c_str(), 0700);
                       t.file("open/o.txt", "o", 04755); // never setuid on a copy
                       ::chmod((t.src + "/open").c_str(), 0755);
                       // A current copy that others may read, of a private file.
                       t.file("was-open.txt", "w", 0600);
                       test::writeFile(t.bak + "/was-open.txt", "w");
                       test::setMtime(t.bak + "/was-open.txt", kNew);
                       ::chmod((t.bak + "/was-open.txt").c_str(), 0666);
                       // Another user's file: run as root, its copy stays theirs.
                       t.file("theirs.txt", "t", 0640);
                       ASSERT_EQ(::chown((t.src + "/theirs.txt").c_str(), 1234, 2345), 0);
                   },
                   false,
                   {},
                   {"backed up 7", "status 3", "file 0600", "file 0755", "file 0644", "dir 0700", "file 0640",
                    "file 0755", "file 0600", "file 0640", "owner 1234:2345"},
                   [](const Tree& t) {
                       std::vector<std::string> out;
                       for (const char* p : {"private.txt", "run.sh", "readonly.txt", "box", "box/inner.txt",
                                             "open/o.txt", "was-open.txt", "theirs.txt"})
                           out.push_back(modeOf(t.bak + "/" + p));
                       struct stat st {};
                       ::stat((t.bak + "/theirs.txt").c_str(), &st);
                       out.push_back("owner " + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid));
                       return out;
                   }});
    all.push_back(
        {"a folder of mode 000",
         [](Tree& t) {
             t.file("ok.txt", "ok");
             t.file("locked/f.txt", "f");
         },
         true,
         [](Tree& t, std::string&) { return ::chmod((t.src + "/locked").c_str(), 0) == 0; },
         {"report locked - folder cannot be read", "backed up 1", "status 2 unreadable locked", "backup none"},
         [](const Tree& t) { return std::vector<std::string> {"backup " + modeOf(t.bak + "/locked")}; }});
    all.push_back(
        {"a folder of mode 444: its names can be read, not its files",
         [](Tree& t) {
             t.file("ok.txt", "ok");
             t.file("noenter/f.txt", "f");
         },
         true,
         [](Tree& t, std::string&) { return ::chmod((t.src + "/noenter").c_str(), 0444) == 0; },
         {"report noenter - folder cannot be read", "backed up 1", "status 2 unreadable noenter", "backup none"},
         [](const Tree& t) { return std::vector<std::string> {"backup " + modeOf(t.bak + "/noenter")}; }});
    all.push_back({"the source folder itself cannot be read",
                   [](Tree& t) { t.file("a.txt", "a"); },
                   true,
                   [](Tree& t, std::string&) { return ::chmod(t.src.c_str(), 0300) == 0; },
                   {"report . - folder cannot be read", "backed up 0", "status 2 unreadable ."},
                   {}});
    all.push_back(
        {"a path past the system's limit",
         [](Tree& t) {
             t.file("ok.txt", "ok");
             test::makeDirs(t.src + "/deep");
         },
         false,
         [](Tree& t, std::string&) {
             test::makeDeepChain(t.src + "/deep");
             return true;
         },
         {"report deep/ddddddd... - the name or path is too long", "backed up 1", "status 2 too long deep/ddddddd..."},
         [](const Tree& t) {
             // What a path cannot reach, the test's clean-up could not either.
             test::removeDeep(t.src + "/deep");
             return std::vector<std::string> {};
         }});
    all.push_back({"links to folders inside and outside the source, and a loop",
                   [](Tree& t) {
                       t.file("real/r.txt", "r");
                       ASSERT_EQ(::symlink("real", (t.src + "/alias").c_str()), 0);
                       test::writeFile(t.dir / "photos/p.jpg", "photo");
                       ASSERT_EQ(::symlink((t.dir / "photos").c_str(), (t.src + "/photos").c_str()), 0);
                       ASSERT_EQ(::symlink("..", (t.src + "/real/up").c_str()), 0);
                   },
                   false,
                   {},
                   {"backed up 3", "status 3", "dir 0755", "alias/r r", "photos/p.jpg photo", "real/up none"},
                   [](const Tree& t) {
                       return std::vector<std::string> {modeOf(t.bak + "/alias"),
                                                        "alias/r " + test::readFile(t.bak + "/alias/r.txt"),
                                                        "photos/p.jpg " + test::readFile(t.bak + "/photos/p.jpg"),
                                                        "real/up " + modeOf(t.bak + "/real/up")};
                   }});
    all.push_back({"a read-only drive, also for an existing copy",
                   [](Tree& t) {
                       t.file("a.txt", "new content", 0644, kNew);
                       t.file("b.txt", "b", 0644, kNew);
                   },
                   false,
                   [](Tree& t, std::string& skip) {
                       if (!test::mountSmallFileSystem(t.dst, "1m")) {
                           skip = "no private small file system here";
                           return false;
                       }
                       test::writeFile(t.bak + "/a.txt", "old");
                       test::setMtime(t.bak + "/a.txt", kOld);
                       if (::mount(nullptr, t.dst.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
                           skip = "the small file system cannot be made read-only";
                           return false;
                       }
                       return true;
                   },
                   {"error Unable to write to ~/dst/Docs/a.txt: Read-only file system", "backed up 0",
                    "status 2 copy older a.txt"},
                   {}});
    return all;
}

TEST(HostileTrees, EachTreeGivesItsBackupStatusAndReport)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Tree tree;
        c.make(tree);
        test::makeDirs(tree.dst);
        test::writeFile(tree.setFile, test::setSection(kId, test::SetKeys("Docs", tree.src, tree.dst)));
        for (const std::string& d : {tree.dir.path(), tree.dir / "src"})
            ::chmod(d.c_str(), 0755);
        const test::ChildReport report = test::runInChild([&](const auto& say) {
            Tree& t = tree;
            std::string skip;
            if (c.asUser && ::getuid() == 0) {
                giveTree(t.dir.path(), kNobody);
                if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                    say("skip: cannot become another user");
                    return;
                }
            }
            if (c.inChild && !c.inChild(t, skip)) {
                say("skip: " + skip);
                return;
            }
            for (const std::string& line : runAndCheck(t))
                say(line);
            if (c.look)
                for (const std::string& line : c.look(t))
                    say(line);
        });
        if (report.skipped()) {
            std::printf("[  SKIPPED ] %s: %s", c.name, report.output.c_str());
            continue;
        }
        ASSERT_TRUE(report.ran) << report.output;
        std::string expected;
        for (const std::string& line : c.expected)
            expected += line + "\n";
        EXPECT_EQ(report.output, expected);
    }
}

#else
// Under Wine a program cannot make a link (CreateSymbolicLinkA does nothing,
// FSCTL_SET_REPARSE_POINT is refused): the Windows leg makes Unix symbolic
// links to folders on the drive named by ARVENTO_TEST_LINKS, which Wine shows
// as reparse points, each case in a folder of its own. Wine shows a link to a
// file as the plain file, so a link where a copy goes is not expressed here.
struct LinkCase {
    const char* name;
    const char* folder; // on the links drive
    // The files the case writes, relative to its folder, with their content
    // and time.
    std::vector<std::tuple<const char*, const char*, std::int64_t>> files;
    std::vector<std::string> expected;
    // Files whose content follows the lines ("none": no file there).
    std::vector<std::pair<const char*, const char*>> looks;
};

TEST(HostileTrees, LinksOnWindowsGiveTheirBackupStatusAndReport)
{
    const char* drive = std::getenv("ARVENTO_TEST_LINKS");
    if (!drive || !*drive)
        GTEST_SKIP() << "no drive with links (the Windows leg makes one)";
    const std::vector<LinkCase> cases = {
        {"a link where a backup folder goes, to a copy just like its source",
         // dst/Docs/sub -> ../../outside
         "backup-folder",
         {{"src/Docs/top.txt", "top", kNew},
          {"src/Docs/sub/file.txt", "new content", kNew},
          {"src/Docs/sub/same.txt", "same", kNew},
          {"outside/file.txt", "precious", kOld},
          {"outside/same.txt", "same", kNew}},
         {"report sub\\file.txt - a link stands in the destination",
          "report sub\\same.txt - a link stands in the destination", "backed up 1", "status 2 no copy sub\\file.txt",
          "bytes 15"},
         {{"outside/file.txt", "precious"}, {"dst/Docs/top.txt", "top"}}},
        {"links to folders inside and outside the source, a loop, and the backup",
         // src/Docs/alias -> real, src/Docs/photos -> ../../photos,
         // src/Docs/real/up -> .., src/Docs/mirror -> ../../dst/Docs (the
         // backup root, once the run made it: the status walk never enters it)
         "source-links",
         {{"src/Docs/real/r.txt", "r", kNew}, {"photos/p.jpg", "photo", kNew}},
         {"backed up 3", "status 3", "bytes 0"},
         {{"dst/Docs/real/r.txt", "r"},
          {"dst/Docs/alias/r.txt", "r"},
          {"dst/Docs/photos/p.jpg", "photo"},
          {"dst/Docs/real/up/r.txt", "none"},
          {"dst/Docs/mirror/real/r.txt", "none"}}},
    };
    test::TempDir sets;
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string top = std::string(drive) + "\\" + c.folder;
        for (const auto& [file, content, time] : c.files) {
            test::writeFile(top + "\\" + test::native(file), content);
            test::setMtime(top + "\\" + test::native(file), time);
        }
        const BackupSet set = docsSet(top + "\\src\\Docs", top + "\\dst");
        const std::string setFile = sets / (std::string(c.folder) + ".ini");
        test::writeFile(setFile, test::setSection(kId, test::SetKeys("Docs", set.source, set.destination)));
        std::vector<std::string> lines = runAndCheck(set, setFile, top);
        lines.push_back("bytes " + std::to_string(bytesToWrite(set)));
        std::vector<std::string> expected = c.expected;
        for (const auto& [look, content] : c.looks) {
            const std::string path = top + "\\" + test::native(look);
            lines.push_back(std::string(look) + " " + (platform::fileExists(path) ? test::readFile(path) : "none"));
            expected.push_back(std::string(look) + " " + content);
        }
        EXPECT_EQ(lines, expected);
    }
}
#endif

} // namespace
} // namespace arvento
