#pragma once
// One turn of a run's pass, without the window: the listed file's backup
// folder is opened (made where missing) and the file handed to the copy step.
//
// Below the backup root (the destination plus the source's folder name) every
// backup folder is opened by its name inside the one above it, never through
// a link; the destination and the backup root themselves may be links (the
// user's choice). Made folders get their source folder's permissions.
//
// Copies that the destination drive cannot hold under their names are skipped
// as copies that cannot be created, reported with the reason, and the pass
// goes on:
// - a letter-case twin: when two entries of one source folder (files or
//   folders) differ only in letter case and the destination ignores case,
//   the first in list order is backed up and the other, with everything below
//   it, is skipped, so that no backup copy ever receives another file's data;
// - a backup folder the drive refuses for its name, or a link standing where
//   a backup folder goes: every file below it.
// A backup directory that cannot be made for any other reason (the
// destination is failing, or refuses new folders) ends the pass as before.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/copy_files.h"
#include "run/copy_step.h"
#include "scan/backup_paths.h"

namespace arvento {

class PassEntry {
public:
    enum class Outcome {
        Dealt, // handed to the copy step
        Skipped, // a twin, or below a refused folder: reported, not accounted
        DirectoryFailed, // the backup directory could not be made: the pass ends
    };
    struct Result {
        Outcome outcome = Outcome::Dealt;
        std::string directory; // the backup directory
        bool backedUp = false; // copied, or its copy current
    };

    // For one run window: what it learns about the source's folders holds
    // for all its passes.
    PassEntry(BackupMapping mapping, CopyStep& step);

    // Deals with one listed file. Throws what the copy step throws.
    Result BackUp(const std::string& source);
    // Lets go of the backup folders held open for the files of a pass.
    void EndPass();

private:
    struct Folder {
        bool skipped = false;
        LeftOutReason reason = LeftOutReason::Other;
        std::string detail;
        // The names met so far in this folder, by a hash of the name in one
        // letter case, each with a hash of the name as it is (the first met).
        std::unordered_map<std::uint64_t, std::uint64_t> names;
    };
    // The folder at this path relative to the source parent ("Docs/a"),
    // created on first sight with its verdict from its parent's.
    Folder& FolderAt(const std::string& relative);
    // Notes the name in the folder; true when it is a letter-case twin of a
    // name met before there and the destination ignores case.
    bool IsTwin(Folder& folder, std::string_view name);
    bool DestinationIgnoresCase();
    // The name met first in the source folder that the name is a twin of.
    std::string TwinOf(const std::string& folderRelative, std::string_view name) const;
    // Opens the backup folder of the source folder at this relative path
    // below the backup root; the failure, with the folder that failed
    // (relative, and its parent's backup path).
    platform::OsError OpenBackupFolder(const std::string& relative, std::string& failedRelative,
                                       std::string& failedParent);

    BackupMapping mapping_;
    CopyStep& step_;
    // The source folder's own path relative to the source parent ("Docs"; ""
    // for a root source): its backup folder is the backup root.
    std::string rootRelative_;
    std::unordered_map<std::string, Folder> folders_;
    std::string lastRelative_;
    Folder* lastFolder_ = nullptr;
    // The backup folders open now: the backup root, then one per name below
    // it on the way to the last file's folder.
    std::vector<platform::BackupFolder> open_;
    std::vector<std::string> openNames_;
    std::optional<bool> ignoresCase_; // found out once per run, when first needed
};

} // namespace arvento
