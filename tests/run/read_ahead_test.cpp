// A pass that reads the next small files ahead does and posts exactly what a
// pass without read-ahead does, on the same trees: the backup copies, their
// times, and every value posted to the window in order. Sources changed,
// replaced or removed after they were read ahead are met as they are at their
// turn; a selection change mid-pass and a question are met as before.
//
// Each case runs twice on the same paths (the tree made afresh each time):
// with read-ahead, and without. The read-ahead run holds the pass after each
// file until the helper is done with the next, so what is read ahead does not
// depend on how the threads are scheduled. Where a case acts on a file "after
// it was read ahead", the read-ahead run does it from the helper's hook, before
// the file's turn; the run without does it before the pass, which is the same
// moment as far as that file's turn can tell.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "run/read_ahead.h"
#include "run/run_session.h"
#include "support/mailbox_reader.h"
#include "support/set_files.h"
#include "support/temp_dir.h"

namespace arvento {
namespace {

using namespace run_event;
using test::TempDir;

const std::string kId = "C0000000-0000-0000-0000-000000000002";
constexpr std::int64_t kOld = 1600000000;
constexpr std::int64_t kNew = 1700000000;

// A file of the tree: its place, size and time.
struct Entry {
    std::string relative;
    std::size_t size = 0;
    std::int64_t mtime = kOld;
};

std::string contentOf(const std::string& relative, std::size_t size, char salt = 'a')
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(salt + (i * 7 + relative.size() * 13) % 23);
    return bytes;
}

// What happens to the case's target file after it was read ahead.
enum class Change { None, Rewritten, Grown, Replaced, Deleted };

struct Case {
    const char* name;
    std::vector<Entry> files;
    // Backup copies there before the pass (a newer one asks a question).
    std::vector<Entry> backups;
    std::string target; // the file changed, or whose copy deselects the top entry
    Change change = Change::None;
    bool deselect = false; // the user selects another entry while target is copied
    bool fresh = false; // the tree is as new as it is: nothing settled to read ahead
    bool current = false; // every backup copy is current: nothing is worth reading
};

// One folder of small files, as a run mostly meets them.
std::vector<Entry> smallFiles(const std::string& folder, int count, std::size_t size)
{
    std::vector<Entry> files;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/f%02d.dat", i);
        files.push_back({folder + name, size + static_cast<std::size_t>(i) * 37, kOld + 2 * i});
    }
    return files;
}

std::vector<Entry> operator+(std::vector<Entry> a, const std::vector<Entry>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The posted values with the mailbox's own merging undone as far as it can
// be: runs of progress folded into one (the last value of each field), runs
// of taken entries summed. Two runs that post the same values give the same
// text, however the reader's timing let the mailbox merge them.
std::vector<std::string> canonical(const std::vector<RunEvent>& values)
{
    std::vector<std::string> out;
    std::optional<Progress> progress;
    int taken = 0;
    const auto flush = [&] {
        if (progress) {
            const auto text = [](const auto& field) {
                if constexpr (std::is_same_v<std::decay_t<decltype(*field)>, std::string>)
                    return field ? "\"" + *field + "\"" : std::string("-");
                else
                    return field ? std::to_string(*field) : std::string("-");
            };
            out.push_back("progress file=" + text(progress->currentFile) + " max=" + text(progress->fileBarMaximum)
                          + " at=" + text(progress->fileBarPosition) + " overall=" + text(progress->overallPercent)
                          + " remaining=" + text(progress->remainingMegabytes));
            progress.reset();
        }
        if (taken > 0) {
            out.push_back("taken " + std::to_string(taken));
            taken = 0;
        }
    };
    for (const RunEvent& value : values) {
        if (const auto* p = std::get_if<Progress>(&value)) {
            if (taken > 0)
                flush();
            if (!progress)
                progress = Progress {};
            if (p->currentFile)
                progress->currentFile = p->currentFile;
            if (p->fileBarMaximum)
                progress->fileBarMaximum = p->fileBarMaximum;
            if (p->fileBarPosition)
                progress->fileBarPosition = p->fileBarPosition;
            if (p->overallPercent)
                progress->overallPercent = p->overallPercent;
            if (p->remainingMegabytes)
                progress->remainingMegabytes = p->remainingMegabytes;
            continue;
        }
        if (const auto* t = std::get_if<EntriesTaken>(&value)) {
            if (progress)
                flush();
            taken += t->count;
            continue;
        }
        flush();
        if (const auto* found = std::get_if<FilesFound>(&value)) {
            for (const std::string& path : found->paths)
                out.push_back("listed " + path);
        } else if (std::holds_alternative<ListingEnded>(value)) {
            out.push_back("listing ended " + std::get<ListingEnded>(value).error);
        } else if (std::holds_alternative<PassBegan>(value)) {
            out.push_back("pass began");
        } else if (const auto* q = std::get_if<Question>(&value)) {
            out.push_back("question " + std::to_string(static_cast<int>(q->kind)) + " " + q->text);
        } else if (const auto* left = std::get_if<FileLeftOut>(&value)) {
            out.push_back("left out " + left->path + ": " + left->reason);
        } else if (const auto* failed = std::get_if<DirectoryFailed>(&value)) {
            out.push_back("directory failed " + failed->directory);
        } else if (const auto* ended = std::get_if<PassEnded>(&value)) {
            out.push_back("pass ended " + std::to_string(ended->listEmpty) + " " + ended->error + " "
                          + std::to_string(ended->filesBackedUp));
        } else if (const auto* refused = std::get_if<PassNotStarted>(&value)) {
            out.push_back("not started " + refused->error);
        }
    }
    flush();
    return out;
}

// Every file below the directory with its bytes and time, by relative path.
void snapshot(const std::string& directory, const std::string& prefix, std::map<std::string, std::string>& out)
{
    for (const std::string& name : test::namesIn(directory)) {
        const std::string path = directory + test::kSep + name;
        if (platform::directoryExists(path)) {
            snapshot(path, prefix + name + "/", out);
        } else {
            out[prefix + name] = std::to_string(test::mtimeOf(path)) + " " + test::readFile(path);
        }
    }
}

struct Outcome {
    std::vector<std::string> events;
    std::map<std::string, std::string> backup;
    std::vector<std::string> takenAhead; // sources the copy step took read ahead
    std::vector<std::string> notTaken;
    std::vector<std::string> read; // sources the helper read whole
};

class Runner {
public:
    explicit Runner(const Case& c)
        : case_(c)
    {}

    std::string src() const { return dir_ / "src/Docs"; }
    std::string at(const std::string& relative) const { return src() + test::kSep + test::native(relative); }

    // One pass over the case's tree, made afresh. readAhead: the read-ahead
    // as the program has it (with the case's test settings); otherwise none,
    // or one that reads nothing ahead when the case needs its hook.
    Outcome run(bool readAhead)
    {
        make();
        Outcome outcome;
        const std::string target = case_.target.empty() ? std::string() : at(case_.target);
        RunSession* session = nullptr;
        std::vector<std::string> listed;
        std::mutex mutex;
        std::condition_variable helped;
        std::vector<std::string> done; // entries the helper is done with
        bool changed = false;

        ReadAheadOptions options;
        options.enabled = readAhead || case_.deselect;
        options.entries = readAhead ? 6 : 0;
        options.bytes = 3 * 4096; // a few small files: the helper waits for room too
        options.largestFile = 20000;
        if (!case_.fresh)
            options.settledFor = std::chrono::nanoseconds(0);
        options.afterRead = [&](const std::string& source, bool read) {
            if (read && source == target && case_.change != Change::None)
                applyChange();
            const std::lock_guard lock(mutex);
            changed = changed || (read && source == target);
            done.push_back(source);
            if (read)
                outcome.read.push_back(source);
            helped.notify_all();
        };
        options.taken = [&](const std::string& source, bool taken) {
            (taken ? outcome.takenAhead : outcome.notTaken).push_back(source);
            if (case_.deselect && source == target && session) {
                session->SetTopSelected(false);
                session = nullptr; // once
            }
            if (!readAhead)
                return;
            // The pass goes on once the helper is done with the next entry,
            // however the threads are scheduled: a file that can be read
            // ahead always is, and a change after its reading comes before
            // its turn.
            const auto it = std::find(listed.begin(), listed.end(), source);
            if (it == listed.end() || it + 1 == listed.end())
                return;
            const std::string& next = *(it + 1);
            std::unique_lock lock(mutex);
            EXPECT_TRUE(helped.wait_for(lock, std::chrono::minutes(1),
                                        [&] { return std::find(done.begin(), done.end(), next) != done.end(); }))
                << case_.name << ": the helper never came to " << next;
        };

        BackupSet set;
        set.id = kId;
        set.name = "Docs";
        set.source = src();
        set.destination = dir_ / "dst";
        set.filter = "*.*";
        set.sub = "yes";
        RunSession run(set, SetFileLocation(dir_ / "arvento.ini"), options);
        session = &run;
        test::MailboxReader<RunEvent> reader(run.mailbox());
        run.StartListing();
        EXPECT_NE(reader.waitFor<ListingEnded>(), nullptr) << case_.name;
        listed = run.Pending();
        if (!readAhead && case_.change != Change::None)
            applyChange(); // before its turn, as the hook does it
        EXPECT_TRUE(run.StartPass("12/15/2026 10:00:00")) << case_.name;
        for (;;) {
            const RunEvent* next = reader.waitForOneOf<Question, PassEnded>();
            if (!next) {
                ADD_FAILURE() << case_.name << ": the pass did not end";
                break;
            }
            if (std::holds_alternative<PassEnded>(*next))
                break;
            run.Answer(OverwriteAnswer::Yes);
        }
        outcome.events = canonical(reader.values());
        if (readAhead && case_.change != Change::None) {
            EXPECT_TRUE(changed) << case_.name << ": the target was not read ahead";
        }
        snapshot(dir_ / "dst", "", outcome.backup);
        return outcome;
    }

private:
    void make()
    {
        test::removeTree(dir_ / "src");
        test::removeTree(dir_ / "dst");
        test::makeDirs(src());
        test::makeDirs(dir_ / "dst");
        test::writeFile(dir_ / "arvento.ini", test::setSection(kId, test::SetKeys("Docs", src(), dir_ / "dst")));
        for (const Entry& e : case_.files) {
            test::writeFile(at(e.relative), contentOf(e.relative, e.size));
            test::setMtime(at(e.relative), e.mtime);
        }
        for (const Entry& e : case_.backups) {
            const std::string path = dir_ / ("dst/Docs/" + e.relative);
            test::writeFile(path, contentOf(e.relative, e.size, 'A'));
            test::setMtime(path, e.mtime);
        }
    }

    void applyChange()
    {
        const std::string path = at(case_.target);
        const auto it = std::find_if(case_.files.begin(), case_.files.end(),
                                     [&](const Entry& e) { return e.relative == case_.target; });
        const Entry e = it == case_.files.end() ? Entry {} : *it;
        switch (case_.change) {
        case Change::None:
            break;
        case Change::Rewritten: // the same size, written later
            test::writeFile(path, contentOf(e.relative, e.size, 'n'));
            test::setMtime(path, e.mtime + 10);
            break;
        case Change::Grown: // written, its old time put back
            test::writeFile(path, contentOf(e.relative, e.size + 100, 'g'));
            test::setMtime(path, e.mtime);
            break;
        case Change::Replaced: { // another file renamed over it, of the same size and time
            const std::string other = dir_ / "replacement";
            test::writeFile(other, contentOf(e.relative, e.size, 'r'));
            test::setMtime(other, e.mtime);
            ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
            break;
        }
        case Change::Deleted:
            test::removeFile(path);
            break;
        }
    }

    const Case& case_;
    TempDir dir_;
};

TEST(ReadAhead, APassReadingAheadDoesAndPostsWhatAPlainPassDoes)
{
    // Where files keep no stamps a prefetched file could not be proven the
    // same, so passes read nothing ahead there.
    if (!platform::kFileStampsKnown)
        GTEST_SKIP() << "no file stamps on this platform: nothing is read ahead";
    const std::vector<Entry> tree = smallFiles("a", 12, 100) + smallFiles("b", 10, 3000)
                                    + std::vector<Entry> {{"b/empty.txt", 0}, {"big.bin", 60000}, {"c/d/e.txt", 5}};
    const std::vector<Case> cases = {
        {"many small files", tree, {}, "", Change::None},
        {"mixed: some copies current, one newer (asked), one of another size",
         tree,
         {{"a/f01.dat", 137, kOld + 2}, {"a/f02.dat", 174, kNew}, {"b/f03.dat", 10, kOld + 6}},
         "",
         Change::None},
        {"rewritten after it was read ahead", tree, {}, "a/f05.dat", Change::Rewritten},
        {"grown after it was read ahead, its time put back", tree, {}, "b/f04.dat", Change::Grown},
#ifndef _WIN32
        {"replaced after it was read ahead", tree, {}, "a/f07.dat", Change::Replaced},
#endif
        {"deleted after it was read ahead", tree, {}, "b/f02.dat", Change::Deleted},
        {"the user selects another entry while a file read ahead is copied", tree, {}, "a/f03.dat", Change::None, true},
        {"a tree changed just now is read at each file's turn", tree, {}, "", Change::None, false, true},
        {"every copy current: nothing is read ahead", tree, tree, "", Change::None, false, false, true},
    };
    for (const Case& c : cases) {
        Runner runner(c);
        const Outcome plain = runner.run(false);
        const Outcome ahead = runner.run(true);
        EXPECT_EQ(ahead.events, plain.events) << c.name;
        EXPECT_EQ(ahead.backup, plain.backup) << c.name;
        EXPECT_FALSE(plain.backup.empty()) << c.name;
        EXPECT_TRUE(plain.takenAhead.empty()) << c.name;
        const std::string target = c.target.empty() ? std::string() : runner.at(c.target);
        // Never the changed file's bytes from before.
        if (c.change != Change::None) {
            EXPECT_EQ(std::count(ahead.takenAhead.begin(), ahead.takenAhead.end(), target), 0) << c.name;
        }
#ifndef _WIN32
        // (Windows keeps no stamps: nothing read ahead is taken there.)
        if (c.fresh || c.current) {
            EXPECT_TRUE(ahead.takenAhead.empty()) << c.name;
            EXPECT_TRUE(ahead.read.empty()) << c.name;
        } else {
            // The small files copied came read ahead (the first one may have
            // been reached before the helper began); the large one never.
            EXPECT_GE(ahead.takenAhead.size(), 17u) << c.name;
            EXPECT_EQ(std::count(ahead.takenAhead.begin(), ahead.takenAhead.end(), runner.at("big.bin")), 0) << c.name;
        }
#endif
    }
}

} // namespace
} // namespace arvento
