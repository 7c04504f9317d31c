#pragma once
// One turn of a run's pass, without the window: the listed file's backup path
// is checked, its backup directory made, and the file handed to the copy step.
//
// Copies that the destination drive cannot hold under their names are skipped
// as copies that cannot be created, and the pass goes on:
// - a letter-case twin: when two entries of one source folder (files or
//   folders) differ only in letter case and the destination ignores case,
//   the first in list order is backed up and the other, with everything below
//   it, is skipped, so that no backup copy ever receives another file's data;
// - a backup folder the drive refuses for its name: every file below it.
// A backup directory that cannot be made for any other reason (the
// destination is failing, or refuses new folders) ends the pass as before.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "run/copy_step.h"
#include "scan/backup_paths.h"

namespace arvento {

class PassEntry {
public:
    enum class Outcome {
        Dealt, // handed to the copy step
        Skipped, // a twin, or below a refused folder: not accounted
        DirectoryFailed, // the backup directory could not be made: the pass ends
    };
    struct Result {
        Outcome outcome = Outcome::Dealt;
        std::string directory; // the backup directory
    };

    // For one run window: what it learns about the source's folders holds
    // for all its passes.
    PassEntry(BackupMapping mapping, CopyStep& step);

    // Deals with one listed file. Throws what the copy step throws.
    Result BackUp(const std::string& source);

private:
    struct Folder {
        bool skipped = false;
        // The names met so far in this folder, by a hash of the name in one
        // letter case, each with a hash of the name as it is (the first met).
        std::unordered_map<std::uint64_t, std::uint64_t> names;
    };
    // The folder at this path relative to the source parent ("Docs/a"),
    // created on first sight with its verdict from its parent's.
    Folder& FolderAt(const std::string& relative);
    // Notes the name in the folder; true when it is a letter-case twin of a
    // name met before there and the destination ignores case.
    bool IsTwin(Folder& folder, const std::string& folderRelative, std::string_view name);
    bool DestinationIgnoresCase(const std::string& folderRelative);
    // Marks the source folder whose backup folder is `failed` as skipped.
    bool MarkRefused(const std::string& failed);
    std::string BackupFolderOf(const std::string& relative) const;

    BackupMapping mapping_;
    CopyStep& step_;
    std::unordered_map<std::string, Folder> folders_;
    std::string lastRelative_;
    Folder* lastFolder_ = nullptr;
    std::optional<bool> ignoresCase_; // found out once per run, when first needed
};

} // namespace arvento
