#include "run/pass_entry.h"

#include <functional>
#include <utility>

#include "platform/copy_files.h"
#include "platform/files.h"

namespace arvento {

using platform::kPathSeparator;

namespace {

std::uint64_t hashOf(std::string_view text)
{
    return static_cast<std::uint64_t>(std::hash<std::string_view> {}(text));
}

} // namespace

PassEntry::PassEntry(BackupMapping mapping, CopyStep& step)
    : mapping_(std::move(mapping))
    , step_(step)
{}

PassEntry::Result PassEntry::BackUp(const std::string& source)
{
    const std::string& parent = mapping_.sourceParent();
    const std::size_t slash = source.find_last_of(kPathSeparator);
    // Every folder below the source, then the file's own name, in its folder.
    if (slash != std::string::npos && slash >= parent.size() && source.compare(0, parent.size(), parent) == 0) {
        const std::string relative = source.substr(parent.size(), slash - parent.size());
        Folder& folder = FolderAt(relative);
        if (folder.skipped || IsTwin(folder, relative, std::string_view(source).substr(slash + 1)))
            return {Outcome::Skipped, {}};
    }

    Result result {Outcome::Dealt, mapping_.backupDirectory(source)};
    std::string failed;
    if (const int error = platform::makeDirectories(result.directory, failed); error != 0) {
        // A folder the drive refuses for its name, where other folders can
        // still be made: skipped with everything below it.
        const std::size_t cut
            = failed.find_last_of(kPathSeparator, failed.size() - (failed.ends_with(kPathSeparator) ? 2 : 1));
        const std::string above = cut == std::string::npos ? std::string(".") : failed.substr(0, cut + 1);
        if (platform::isEntryRefusal(error, above) && platform::acceptsNewEntries(above) && MarkRefused(failed))
            return {Outcome::Skipped, {}};
        result.outcome = Outcome::DirectoryFailed;
        return result;
    }
    const std::string backup = result.directory + kPathSeparator + source.substr(slash + 1);
    step_.CopyOneFile(source, backup);
    return result;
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
            it->second.skipped = parent.skipped || IsTwin(parent, above, std::string_view(relative).substr(cut + 1));
        }
    }
    lastRelative_ = relative;
    lastFolder_ = &it->second; // nodes stay where they are when the map grows
    return it->second;
}

bool PassEntry::IsTwin(Folder& folder, const std::string& folderRelative, std::string_view name)
{
    const std::uint64_t exact = hashOf(name);
    const auto [it, inserted] = folder.names.try_emplace(hashOf(platform::foldLetterCase(name)), exact);
    if (inserted || it->second == exact)
        return false;
    return DestinationIgnoresCase(folderRelative);
}

bool PassEntry::DestinationIgnoresCase(const std::string& folderRelative)
{
    if (!ignoresCase_) {
        // Asked of the drive where the backup folder is, or the nearest folder
        // above it that exists. When it cannot be found out, the drive is taken
        // to ignore case: a twin skipped is better than a copy overwritten.
        std::string at = BackupFolderOf(folderRelative);
        while (!platform::directoryExists(at) && at.size() > mapping_.destination().size()) {
            const std::size_t cut = at.find_last_of(kPathSeparator);
            if (cut == std::string::npos)
                break;
            at.resize(cut);
        }
        ignoresCase_ = platform::ignoresLetterCase(at).value_or(true);
    }
    return *ignoresCase_;
}

std::string PassEntry::BackupFolderOf(const std::string& relative) const
{
    // As the backup directories are formed: destination, separator, relative path.
    return mapping_.destination() + kPathSeparator + relative;
}

bool PassEntry::MarkRefused(const std::string& failed)
{
    // The failed folder as a path relative to the destination, that is, to
    // the source parent; one above the backup root is the destination's own.
    const std::string base = mapping_.destination() + kPathSeparator;
    std::string path = failed;
    while (path.size() > base.size() && path.back() == kPathSeparator)
        path.pop_back();
    if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0)
        return false;
    std::string relative = path.substr(base.size());
    Folder& folder = FolderAt(relative);
    folder.skipped = true;
    return true;
}

} // namespace arvento
