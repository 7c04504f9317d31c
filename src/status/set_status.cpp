#include "status/set_status.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "scan/backup_paths.h"
#include "scan/tree_walk.h"

namespace arvento {

namespace {

// Every path the walk produces begins with the source's text.
std::string relativeToSource(const std::string& source, const std::string& path)
{
    std::string relative = path.substr(std::min(source.size(), path.size()));
    if (!relative.empty() && relative.front() == platform::kPathSeparator)
        relative.erase(0, 1);
    return relative;
}

// The backup side of the status walk, on a thread of its own: the walk looks
// up each source file and hands it on; this looks up its backup copy and
// compares, in the order handed, so the first difference it finds is the
// first in walk order. Two cores share the walk's system calls.
class BackupSide {
public:
    BackupSide(const BackupSet& set)
        : source_(set.source)
        , mapping_(set.source, set.destination)
        , thread_([this] { run(); })
    {}
    ~BackupSide() { finish(); }

    // A source file and what its look-up found; or a path the walk could
    // not list, with what makes it differ.
    void add(const std::string& path, const platform::FileInfo& info,
             std::optional<CopyDifference> unlisted = std::nullopt)
    {
        batch_.push_back(Item {path, info, unlisted});
        if (batch_.size() >= kBatch)
            send();
    }
    // Whether a difference was found (the walk may end).
    bool found() const { return found_.load(std::memory_order_relaxed); }
    // Waits for every file handed on; the first difference, if any.
    std::optional<ChangedFile> finish()
    {
        if (thread_.joinable()) {
            send();
            {
                const std::lock_guard lock(mutex_);
                ended_ = true;
            }
            ready_.notify_all();
            thread_.join();
        }
        return changed_;
    }

private:
    struct Item {
        std::string path;
        platform::FileInfo info;
        std::optional<CopyDifference> unlisted;
    };
    using Batch = std::vector<Item>;
    static constexpr std::size_t kBatch = 256;
    // Batches waiting, at most: the walk waits rather than run far ahead.
    static constexpr std::size_t kQueued = 64;

    void send()
    {
        if (batch_.empty())
            return;
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return queue_.size() < kQueued || found(); });
        queue_.push_back(std::move(batch_));
        lock.unlock();
        ready_.notify_one();
        batch_ = Batch();
        batch_.reserve(kBatch);
    }

    void run()
    {
        // The paths come directory by directory; below the backup root a copy
        // seen only through a link is none, as the run would not write it.
        platform::FileInfoReader copies(mapping_.backupRoot());
        std::string backup;
        for (;;) {
            Batch batch;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !queue_.empty() || ended_; });
                if (queue_.empty())
                    return;
                batch = std::move(queue_.front());
                queue_.pop_front();
            }
            room_.notify_one();
            for (const Item& item : batch) {
                if (found())
                    break;
                if (!item.unlisted)
                    mapping_.backupPathInto(item.path, backup);
                if (const auto difference
                    = item.unlisted ? item.unlisted : differenceOf(item.info, copies.read(backup))) {
                    changed_ = ChangedFile {relativeToSource(source_, item.path), *difference};
                    found_.store(true);
                    room_.notify_all();
                }
            }
        }
    }

    // A copy of the same age but another size is damaged or stale, whatever
    // its time says.
    static std::optional<CopyDifference> differenceOf(const platform::FileInfo& source, const platform::FileInfo& copy)
    {
        if (source.age == copy.age) {
            if (source.age == platform::kNoFile || source.size == copy.size)
                return std::nullopt;
            return CopyDifference::SameAgeOtherSize;
        }
        if (copy.age == platform::kNoFile)
            return CopyDifference::NoCopy;
        return copy.age < source.age ? CopyDifference::CopyOlder : CopyDifference::CopyNewer;
    }

    const std::string source_;
    const BackupMapping mapping_;
    Batch batch_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::deque<Batch> queue_;
    bool ended_ = false;
    std::atomic<bool> found_ {false};
    std::optional<ChangedFile> changed_; // written by the thread, read after the join
    std::thread thread_; // last: it starts once everything above is made
};

} // namespace

std::optional<ChangedFile> FindChangedFile(const BackupSet& set, std::stop_token stop)
{
    BackupSide backups(set);
    platform::FileInfoReader sources; // the walk goes directory by directory
    const FileVisitor visit = [&](const std::string& path) {
        // Nothing found after the first difference could change the answer.
        if (backups.found())
            return WalkAction::EndWalk;
        backups.add(path, sources.read(path));
        return WalkAction::Continue;
    };
    // What the walk cannot list has no backup copy that anyone could check;
    // it takes its place in walk order among the files.
    const ProblemVisitor problem = [&](const std::string& path, WalkProblem kind) {
        if (backups.found())
            return WalkAction::EndWalk;
        backups.add(path, {},
                    kind == WalkProblem::Unreadable ? CopyDifference::Unreadable : CopyDifference::PathTooLong);
        return WalkAction::Continue;
    };
    WalkTree(set.source, set.filter, set.sub, visit, WalkOptions {BackupDirectoriesOf(set), std::move(stop), problem});
    return backups.finish();
}

bool CheckSetCurrent(const BackupSet& set, std::stop_token stop)
{
    return FindChangedFile(set, std::move(stop)).has_value();
}

SetStatusReport ReportSetStatus(const BackupSet& set, std::stop_token stop)
{
    SetStatusReport report;
    if (set.date == kNeverRunDate) {
        report.status = NeverRun;
    } else if (!platform::isFullPath(set.source) || !platform::directoryExists(set.source)) {
        report.status = DirectoryMissing;
        report.missing = MissingDirectory::Source;
        report.missingPath = set.source;
        report.notFullPath = !set.source.empty() && !platform::isFullPath(set.source);
    } else if (!platform::isFullPath(set.destination) || !platform::directoryExists(set.destination)) {
        report.status = DirectoryMissing;
        report.missing = MissingDirectory::Destination;
        report.missingPath = set.destination;
        report.notFullPath = !set.destination.empty() && !platform::isFullPath(set.destination);
    } else if (std::optional<ChangedFile> changed = FindChangedFile(set, std::move(stop))) {
        report.status = NotCurrent;
        report.changed = std::move(*changed);
    } else {
        report.status = Current;
    }
    return report;
}

SetStatus EvaluateSetStatus(const BackupSet& set, std::stop_token stop)
{
    return ReportSetStatus(set, std::move(stop)).status;
}

} // namespace arvento
