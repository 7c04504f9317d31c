#include "run/pass_entry.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "platform/dir_search.h"
#include "platform/files.h"

namespace arvento {

using platform::kPathSeparator;

namespace {

std::uint64_t hashOf(std::string_view text)
{
    return static_cast<std::uint64_t>(std::hash<std::string_view> {}(text));
}

std::string withoutTrailingSeparators(std::string path)
{
    while (!path.empty() && path.back() == kPathSeparator)
        path.pop_back();
    return path;
}

} // namespace

PassEntry::PassEntry(BackupMapping mapping, CopyStep& step)
    : mapping_(std::move(mapping))
    , step_(step)
{
    const std::string root = mapping_.backupRoot();
    const std::size_t base = mapping_.destination().size() + 1;
    rootRelative_ = withoutTrailingSeparators(root.size() > base ? root.substr(base) : std::string());
}

PassEntry::Result PassEntry::BackUp(const std::string& source)
{
    const std::string& parent = mapping_.sourceParent();
    const std::size_t slash = source.find_last_of(kPathSeparator);
    const std::string_view name = std::string_view(source).substr(slash == std::string::npos ? 0 : slash + 1);
    Result result {Outcome::Dealt, mapping_.backupDirectory(source)};
    const std::string backup = result.directory + kPathSeparator + std::string(name);

    // Every folder below the source, then the file's own name, in its folder.
    const bool below
        = slash != std::string::npos && slash + 1 >= parent.size() && source.compare(0, parent.size(), parent) == 0;
    std::string relative
        = below && slash + 1 > parent.size() ? source.substr(parent.size(), slash - parent.size()) : std::string();
    const bool inRoot
        = below
          && (rootRelative_.empty()
              || (relative.starts_with(rootRelative_)
                  && (relative.size() == rootRelative_.size() || relative[rootRelative_.size()] == kPathSeparator)));
    if (!inRoot) {
        // A path that does not lie below its own source (no walk makes one):
        // the folder is made by its path, as the user named it.
        if (platform::makeDirectories(result.directory).code != 0) {
            result.outcome = Outcome::DirectoryFailed;
            return result;
        }
        result.backedUp = step_.CopyOneFile(source, backup) == CopyResult::BackedUp;
        return result;
    }

    Folder& folder = FolderAt(relative);
    if (folder.skipped) {
        step_.ReportLeftOut(source, folder.reason, folder.detail);
        return {Outcome::Skipped, {}};
    }
    if (IsTwin(folder, name)) {
        step_.ReportLeftOut(source, LeftOutReason::LetterCaseTwin, TwinOf(relative, name));
        return {Outcome::Skipped, {}};
    }

    std::string failedRelative;
    std::string failedParent;
    if (const int error = OpenBackupFolder(relative, failedRelative, failedParent).code; error != 0) {
        // A folder the drive refuses for its name, where other folders can
        // still be made, or a link where the folder goes: skipped with
        // everything below it.
        const bool link = error == platform::kLinkRefusal;
        if (!failedRelative.empty()
            && (link || (platform::isEntryRefusal(error, failedParent) && platform::acceptsNewEntries(failedParent)))) {
            // The verdict holds for the refused folder and every folder
            // between it and this file's.
            const LeftOutReason reason = RefusalReason(error);
            const std::string detail = platform::osErrorText(error);
            for (std::size_t end = failedRelative.size();;) {
                Folder& refused = FolderAt(relative.substr(0, end));
                refused.skipped = true;
                refused.reason = reason;
                refused.detail = detail;
                if (end >= relative.size())
                    break;
                end = std::min(relative.find(kPathSeparator, end + 1), relative.size());
            }
            step_.ReportLeftOut(source, reason, detail);
            return {Outcome::Skipped, {}};
        }
        result.outcome = Outcome::DirectoryFailed;
        return result;
    }
    result.backedUp = step_.CopyOneFile(source, open_.back(), backup) == CopyResult::BackedUp;
    return result;
}

platform::OsError PassEntry::OpenBackupFolder(const std::string& relative, std::string& failedRelative,
                                              std::string& failedParent)
{
    // The names below the backup root.
    std::vector<std::string_view> names;
    std::string_view rest = std::string_view(relative).substr(rootRelative_.size());
    while (!rest.empty()) {
        const std::size_t cut = rest.find(kPathSeparator);
        const std::string_view part = rest.substr(0, cut);
        if (!part.empty())
            names.push_back(part);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    if (open_.empty()) {
        // The backup root, reached as the user named it; made as its source folder is.
        platform::BackupFolder root;
        const platform::SourcePermissions permissions = platform::directoryPermissions(mapping_.source());
        if (platform::OsError error = root.open(mapping_.backupRoot(), &permissions))
            return error;
        open_.push_back(std::move(root));
    }
    // The folders still open on the way there are kept.
    std::size_t kept = 0;
    while (kept < names.size() && kept < openNames_.size() && names[kept] == openNames_[kept])
        ++kept;
    open_.resize(kept + 1);
    openNames_.resize(kept);
    std::string sourceFolder = mapping_.sourceParent() + rootRelative_;
    for (std::size_t k = 0; k < kept; ++k)
        (sourceFolder += kPathSeparator) += names[k];
    for (std::size_t k = kept; k < names.size(); ++k) {
        (sourceFolder += kPathSeparator) += names[k];
        platform::BackupFolder next;
        platform::OsError error = next.openBelow(open_.back(), names[k]);
        if (error && !platform::isReadOnlyDrive(error.code) && error.code != platform::kLinkRefusal) {
            // Missing (or refused): made now, as its source folder is.
            const platform::SourcePermissions permissions = platform::directoryPermissions(sourceFolder);
            error = next.openBelow(open_.back(), names[k], &permissions);
        }
        if (error) {
            failedRelative = sourceFolder.substr(mapping_.sourceParent().size());
            failedParent = open_.back().path();
            return error;
        }
        open_.push_back(std::move(next));
        openNames_.emplace_back(names[k]);
    }
    return {};
}

PassEntry::Folder& PassEntry::FolderAt(const std::string& relative)
{
    if (lastFolder_ && relative == lastRelative_)
        return *lastFolder_;
    auto [it, inserted] = folders_.try_emplace(relative);
    if (inserted) {
        // The source folder itself ("Docs") has no twin among the entries.
        const std::size_t cut = relative.find_last_of(kPathSeparator);
        if (cut != std::string::npos) {
            const std::string above = relative.substr(0, cut);
            Folder& parent = FolderAt(above);
            const std::string_view name = std::string_view(relative).substr(cut + 1);
            Folder& self = it->second;
            if (parent.skipped) {
                self.skipped = true;
                self.reason = parent.reason;
                self.detail = parent.detail;
            } else if (IsTwin(parent, name)) {
                self.skipped = true;
                self.reason = LeftOutReason::LetterCaseTwin;
                self.detail = TwinOf(above, name);
            }
        }
    }
    lastRelative_ = relative;
    lastFolder_ = &it->second; // nodes stay where they are when the map grows
    return it->second;
}

void PassEntry::EndPass()
{
    // The next pass finds the folders afresh: they may have gone meanwhile.
    open_.clear();
    openNames_.clear();
}

bool PassEntry::IsTwin(Folder& folder, std::string_view name)
{
    const std::uint64_t exact = hashOf(name);
    const auto [it, inserted] = folder.names.try_emplace(hashOf(platform::foldLetterCase(name)), exact);
    if (inserted || it->second == exact)
        return false;
    return DestinationIgnoresCase();
}

std::string PassEntry::TwinOf(const std::string& folderRelative, std::string_view name) const
{
    // Looked up only for a twin: the source folder's entries in list order,
    // the first of the same letters but another case.
    platform::DirectoryListing entries;
    platform::readDirectory(mapping_.sourceParent() + folderRelative, entries);
    const std::string folded = platform::foldLetterCase(name);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries.name(i) != name && platform::foldLetterCase(entries.name(i)) == folded)
            return std::string(entries.name(i));
    }
    return std::string(name);
}

bool PassEntry::DestinationIgnoresCase()
{
    if (!ignoresCase_) {
        // Asked of the drive where the backup root is (the destination when it
        // is not made yet). When it cannot be found out, the drive is taken to
        // ignore case: a twin skipped is better than a copy overwritten.
        std::string at = withoutTrailingSeparators(mapping_.backupRoot());
        if (!platform::directoryExists(at))
            at = mapping_.destination();
        ignoresCase_ = platform::ignoresLetterCase(at).valueOr(true);
    }
    return *ignoresCase_;
}

} // namespace arvento
