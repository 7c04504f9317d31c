/*
 * Walks a source tree under a filter. run splits the filter into patterns, each an optional
 * directory part plus a wildcard for names. walk then recurses over directories using one path_
 * string, which is extended and cut back around every file and subdirectory. Each depth keeps a
 * Level of reusable listings, onPath_ records directory identities to refuse links back up, and
 * skipped_ holds directories never entered. ended_ and the stop token end the recursion.
 * WalkFileList and BackupDirectoriesOf adapt a BackupSet to WalkTree and keep its backup folders
 * out.
 */
#include "scan/tree_walk.h"

#include <algorithm>
#include <memory>

#include "platform/dir_search.h"
#include "platform/wildcard.h"
#include "scan/backup_paths.h"
#include "scan/filter.h"

namespace arvento {

namespace {

using platform::DirectoryListing;
using platform::EntryKind;
using platform::kPathSeparator;

struct Pattern {
    std::string directoryPart; // "" or the text up to and including the last separator
    platform::WildcardPattern names;
};

// The listings one invocation needs; one per depth, reused by every directory
// walked at that depth.
struct Level {
    DirectoryListing entries; // all visible entries of the walked directory
    DirectoryListing found; // what the search for the current pattern delivers
};

class Walker {
public:
    Walker(const std::string& sub, const FileVisitor& visit, WalkOptions options)
        : descend_(sub == "yes")
        , visit_(visit)
        , skipped_(std::move(options.skipped))
        , stop_(std::move(options.stop))
        , onProblem_(std::move(options.onProblem))
    {}

    void run(const std::string& directory, const std::string& filter)
    {
        // The walked directory must never be skipped, even when it is itself a backup folder, so
        // its identity is removed from the list first.
        if (!skipped_.empty()) {
            if (const auto root = platform::directoryId(directory))
                skipped_.erase(std::remove(skipped_.begin(), skipped_.end(), *root), skipped_.end());
        }
        std::vector<Pattern> patterns;
        for (const std::string& text : SplitFilter(filter)) {
            const std::size_t cut = text.rfind(kPathSeparator);
            if (cut == std::string::npos)
                patterns.push_back(Pattern {std::string(), platform::WildcardPattern(text)});
            else
                patterns.push_back(Pattern {text.substr(0, cut + 1),
                                            platform::WildcardPattern(std::string_view(text).substr(cut + 1))});
        }
        path_ = directory;
        // Reserving ahead keeps the appends and cuts on path_ from reallocating while it stays
        // under the reserved size.
        path_.reserve(4096);
        walk(patterns.data(), patterns.size(), 0);
    }

private:
    Level& levelAt(std::size_t depth)
    {
        // Levels are held by unique_ptr, so a reference returned here stays valid while a deeper
        // call grows levels_.
        while (levels_.size() <= depth)
            levels_.push_back(std::make_unique<Level>());
        return *levels_[depth];
    }

    bool isSkipped(const std::string& directory) const
    {
        if (skipped_.empty())
            return false;
        // An identity lookup per subdirectory is paid only while some directory is listed to skip.
        const auto id = platform::directoryId(directory);
        return id && std::find(skipped_.begin(), skipped_.end(), *id) != skipped_.end();
    }

    // Reads the directory whose text is in path_ (ending in a separator).
    // False when it cannot be read, or is one of the directories above it on
    // the path (a link back up): the invocation then ends.
    bool readOwn(DirectoryListing& entries, std::size_t depth)
    {
        platform::DirectoryFacts facts;
        if (!platform::readDirectory(path_, entries, nullptr, false, &facts)) {
            using Failure = platform::DirectoryFacts::Failure;
            // Only unreadable and too-long directories are reported; any other failure ends the
            // invocation silently.
            if (facts.failure == Failure::Unreadable || facts.failure == Failure::TooLong)
                problem(path_, facts.failure == Failure::TooLong ? WalkProblem::PathTooLong : WalkProblem::Unreadable);
            return false;
        }
        if (facts.id) {
            // Only identities at shallower depths count as above. Entries at this depth and deeper
            // belong to an earlier sibling branch and are overwritten by the resize.
            const auto above = onPath_.begin() + static_cast<std::ptrdiff_t>(std::min(depth, onPath_.size()));
            if (std::find(onPath_.begin(), above, *facts.id) != above)
                return false;
            onPath_.resize(depth + 1);
            onPath_[depth] = *facts.id;
        }
        return true;
    }

    void problem(std::string_view path, WalkProblem kind)
    {
        if (!onProblem_)
            return;
        // Trailing separators are dropped except a lone one, so the root "/" is reported as "/".
        while (path.size() > 1 && path.back() == kPathSeparator)
            path.remove_suffix(1);
        problemPath_.assign(path);
        // Only EndWalk from the problem visitor changes anything; EndInvocation there acts like
        // Continue.
        if (onProblem_(problemPath_, kind) == WalkAction::EndWalk)
            ended_ = true;
    }

    // One invocation: the directory whose text is in path_.
    void walk(const Pattern* patterns, std::size_t count, std::size_t depth)
    {
        if (stop_.stop_requested())
            return;
        Level& level = levelAt(depth);
        for (std::size_t p = 0; p < count; ++p) {
            const Pattern& pattern = patterns[p];
            // A separator is added only when missing, so a source given as "/data/" never produces
            // "/data//x".
            if (path_.empty() || path_.back() != kPathSeparator)
                path_.push_back(kPathSeparator);
            const std::size_t base = path_.size();

            // One listing serves both passes unless the pattern looks elsewhere.
            const bool elsewhere = !pattern.directoryPart.empty();
            bool listed = false;
            if (elsewhere) {
                // The subdirectory is searched, but file paths are still built on path_, so its
                // files read as lying in the walked directory.
                search_.assign(path_).append(pattern.directoryPart);
                platform::readDirectory(search_, level.found, &pattern.names);
            } else {
                // A failed read ends this invocation for all remaining patterns, not just this
                // one.
                if (!readOwn(level.entries, depth))
                    return;
                platform::selectMatches(path_, level.entries, pattern.names, level.found);
                listed = true;
            }

            // File pass.
            const DirectoryListing& files = level.found;
            for (std::size_t i = 0; i < files.size(); ++i) {
                if (files.kind(i) != EntryKind::File)
                    continue;
                const std::string_view name = files.name(i);
                path_.resize(base);
                path_.append(name);
                // A path the system cannot take is no file to copy or compare.
                const WalkAction action = path_.size() < platform::kPathLimit ? visit_(path_) : WalkAction::Continue;
                if (path_.size() >= platform::kPathLimit)
                    problem(path_, WalkProblem::PathTooLong);
                path_.resize(base);
                if (action == WalkAction::EndWalk)
                    ended_ = true;
                // EndInvocation leaves ended_ false, so the caller's loop resumes with the next
                // sibling directory.
                if (action != WalkAction::Continue || ended_)
                    return;
            }

            // Subdirectory pass.
            if (descend_) {
                // When the pattern looked elsewhere, the directory's own listing is read only now,
                // and only if descent is on.
                if (!listed && !readOwn(level.entries, depth))
                    return;
                for (std::size_t i = 0; i < level.entries.size(); ++i) {
                    if (!level.entries.isDirectory(i) || IsDotEntry(level.entries.name(i)))
                        continue;
                    path_.resize(base);
                    path_.append(level.entries.name(i));
                    if (!isSkipped(path_))
                        walk(&pattern, 1, depth + 1);
                    path_.resize(base);
                    if (ended_)
                        return;
                }
            }
        }
    }

    const bool descend_;
    // A reference: the visitor must outlive the Walker.
    const FileVisitor& visit_;
    std::vector<platform::DirId> skipped_;
    const std::stop_token stop_;
    const ProblemVisitor onProblem_;
    // The identities of the directories on the path being walked, by depth.
    std::vector<platform::DirId> onPath_;
    std::string path_;
    std::string problemPath_;
    std::string search_;
    std::vector<std::unique_ptr<Level>> levels_;
    // A visitor asked to end the whole walk.
    bool ended_ = false;
};

} // namespace

void WalkTree(const std::string& directory, const std::string& filter, const std::string& sub, const FileVisitor& visit,
              WalkOptions options)
{
    // The Walker is a temporary, so its levels and buffers are released as soon as the walk
    // returns.
    Walker(sub, visit, std::move(options)).run(directory, filter);
}

namespace {

void addBackupRoot(std::vector<platform::DirId>& ids, const std::string& source, const std::string& destination)
{
    if (source.empty() || destination.empty())
        return; // no backup anywhere
    // The identity is looked up from the backup root path, so a folder that does not exist yet
    // adds nothing. An identity already present is not added again.
    const auto id = platform::directoryId(BackupMapping(source, destination).backupRoot());
    if (id && std::find(ids.begin(), ids.end(), *id) == ids.end())
        ids.push_back(*id);
}

} // namespace

std::vector<platform::DirId> BackupDirectoriesOf(const std::string& source, const std::string& destination)
{
    std::vector<platform::DirId> ids;
    addBackupRoot(ids, source, destination);
    return ids;
}

std::vector<platform::DirId> BackupDirectoriesOf(const BackupSet& set)
{
    std::vector<platform::DirId> ids = BackupDirectoriesOf(set.source, set.destination);
    // Other sets' backup folders are also excluded, so another set's backup kept inside this
    // source is not walked.
    for (const auto& [source, destination] : set.otherSets)
        addBackupRoot(ids, source, destination);
    return ids;
}

void WalkFileList(const BackupSet& set, const std::function<void(const std::string& path)>& onFile,
                  std::stop_token stop,
                  const std::function<void(const std::string& path, WalkProblem problem)>& onProblem)
{
    // The lambdas capture by reference, which holds because WalkTree returns before this function
    // does.
    const FileVisitor visit = [&onFile](const std::string& path) {
        onFile(path);
        return WalkAction::Continue;
    };
    ProblemVisitor problems;
    // Without onProblem the ProblemVisitor stays empty, and problem() returns at once.
    if (onProblem)
        problems = [&onProblem](const std::string& path, WalkProblem problem) {
            onProblem(path, problem);
            return WalkAction::Continue;
        };
    WalkTree(set.source, set.filter, set.sub, visit,
             WalkOptions {BackupDirectoriesOf(set), std::move(stop), std::move(problems)});
}

} // namespace arvento
