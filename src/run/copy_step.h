#pragma once
// The copy step: brings one listed source file up to date at its backup path,
// and settles it in the run's totals and progress display.
//
// It compares the ages (and sizes) of the source and its backup copy, then
// copies the file, leaves it alone, or asks the user when the backup copy is
// newer. A copy is read in 4097-byte chunks, the per-file bar moving with each,
// and written to a temporary file beside the backup copy, given the source's age, and
// renamed over the backup path only when complete; the previous backup copy is
// never harmed by a failed copy.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/copy_files.h"
#include "run/run_state.h"

namespace arvento {

class ReadAhead;

enum class OverwriteAnswer { Yes, No, NoToAll, YesToAll, Closed };

// Why a listed file has no current backup copy after a pass dealt with it,
// or why a source folder's files were never listed.
enum class LeftOutReason {
    NameRefused, // the drive refuses the name (characters, a name it takes for another)
    PathTooLong, // the path, or a name in it, is too long
    TooLarge, // larger than the drive holds
    Permission, // the drive's permissions do not allow the copy
    LinkInDestination, // a link stands where the copy or a backup folder goes
    LetterCaseTwin, // detail: the name it is a twin of
    CannotRead, // the source file cannot be read
    FolderUnreadable, // a source folder that cannot be read or entered
    AnsweredNo, // the newer backup copy was kept, as answered
    SourceGone, // the file vanished from the source
    ReadOnlyCopy, // a read-only backup copy is kept
    NotAFile, // a folder or special file stands where the copy goes
    Other, // detail: the system's reason
};
// The reason in plain words, for the run report.
std::string LeftOutText(LeftOutReason reason, const std::string& detail = {});
// The reason for a failure to make a copy or backup folder that the drive
// refused for that entry alone (see platform::isEntryRefusal).
LeftOutReason RefusalReason(int error);

// What the copy step shows and asks. The run session implements it on its
// worker thread and hands each call on to the window as a value; the two
// questions wait for the window's answer. Texts are byte strings (paths
// included), for display only.
class CopyView {
public:
    virtual ~CopyView() = default;
    // The information box for a source that is gone.
    virtual void ShowSourceGone(const std::string& text) = 0;
    // The warning box with Yes, No, No to All and Yes to All.
    virtual OverwriteAnswer AskOverwrite(const std::string& text) = 0;
    // The "Current file :" value; empty clears it.
    virtual void ShowCurrentFile(const std::string& path) = 0;
    // The per-file bar: range 0..maximum, then positions within it.
    virtual void SetFileBarMaximum(int maximum) = 0;
    virtual void SetFileBarPosition(int position) = 0;
    // The overall bar, 0..100.
    virtual void SetOverallPercent(int percent) = 0;
    // The "Data to copy :" value, in megabytes (never below zero).
    virtual void ShowRemaining(double megabytes) = 0;
    // A file (or source folder) that has no current backup copy, and why.
    virtual void ReportLeftOut(const std::string& path, LeftOutReason reason, const std::string& detail)
    {
        (void)path, (void)reason, (void)detail;
    }
};

// Bytes asked for by each read.
inline constexpr std::size_t kCopyChunk = 4097;
// Chunks gathered into one write of the copy: a drive reached through a
// user-space driver (FUSE) takes every write as a request of its own.
inline constexpr std::size_t kChunksPerWrite = 16;

// "File <source>\r\n does not exist anymore on source ! Skipping ..."
std::string SourceGoneText(const std::string& source);
// "File <backup, separator pairs folded>\r\nin destination is newer than file
// being copied from source ! Overwrite file ? "
std::string OverwriteText(const std::string& backup, char separator);
// Every pair of consecutive separators, taken from left to right without
// overlap, made into one.
std::string FoldSeparatorPairs(std::string_view path, char separator);

// Bytes done as a percentage of the total, rounded half to even and kept
// within 0..100; -1 when TotalBytes is 0 (there is no percentage of nothing).
int OverallPercent(double done, double total);

// The per-file bar for a file of any size: QProgressBar-style ranges are
// 32-bit, so files of 2 GiB and more are shown scaled down.
class FileBarScale {
public:
    explicit FileBarScale(std::int64_t size);
    int maximum() const { return maximum_; }
    // Position for a count of bytes, never above the maximum.
    int position(std::int64_t bytes) const;

private:
    int shift_ = 0;
    int maximum_ = 0;
};

// One step serves one run window: a "Yes to All" or "No to All" answer given
// to its prompt governs the rest of that window and no other, so each run
// window makes its own step.
// What became of one file.
enum class CopyResult {
    BackedUp, // copied, or its copy was current
    LeftOut, // reported to the view with its reason
};

class CopyStep {
public:
    // The step keeps the run's byte totals in state.
    CopyStep(CopyView& view, RunState& state);

    // Deals with one source file whose backup copy is `backup` in the open
    // backup folder (the backup path's last name is the copy's). Returns
    // normally when the file was copied, left alone, accounted or skipped
    // (also a copy the drive refuses for its name, size or permissions, and a
    // link where the copy goes: never written through); throws Error with the
    // user's text when a read failed or the destination failed (no space, I/O
    // error, read-only file system, drive gone, backup folder deleted): the
    // file is then not accounted and the previous backup copy, if any, is
    // untouched. A current copy wider open than its source is narrowed.
    CopyResult CopyOneFile(const std::string& source, const platform::BackupFolder& folder, const std::string& backup);
    // The same with the backup folder opened by its path (links followed).
    CopyResult CopyOneFile(const std::string& source, const std::string& backup);
    // Sources read ahead of their turn, asked for before a source is opened
    // (none: every source is opened at its turn). Set for one pass.
    void UseReadAhead(ReadAhead* readAhead) { readAhead_ = readAhead; }
    // A file the pass leaves out before it reaches the step (a letter-case
    // twin, a file below a backup folder that cannot be made).
    void ReportLeftOut(const std::string& source, LeftOutReason reason, const std::string& detail = {})
    {
        LeaveOut(source, reason, detail);
    }

private:
    // `target` is what stands at the backup path when it was just looked at;
    // without it (after a question to the user) it is looked at again.
    // `looked` is the source's stamp when the decision looked at it, for a
    // copy that follows the look without a question.
    CopyResult Copy(const std::string& source, const platform::BackupFolder& folder, const std::string& backup,
                    std::int64_t sourceAge, std::optional<platform::FolderLook> target,
                    const platform::FileStamp* looked = nullptr);
    CopyResult LeaveOut(const std::string& source, LeftOutReason reason, const std::string& detail = {});
    // The chunk loop: every byte of the source into the copy, the per-file bar
    // moving. Throws when the source cannot be read; the failure when the
    // copy could not be written.
    platform::OsError WriteCopy(platform::SourceFile& in, platform::NewCopy& out, const std::string& source);
    // `sizeNow` is the source's size when just found; without it, it is looked up.
    void Account(const std::string& source, bool fullBarRule, std::optional<std::int64_t> sizeNow = std::nullopt);

    CopyView& view_;
    RunState& state_;
    // The prompt's "to all" answers; at most one is ever set.
    bool yesToAll_ = false;
    bool noToAll_ = false;
    // The chunks read and not yet written, kept for the window's whole life.
    std::vector<char> gathered_;
    // False once the drive showed that it keeps no permission bits.
    bool modesKept_ = true;
    // Backup folders already cleared of a killed run's temporary files.
    std::unordered_set<std::string> swept_;
    ReadAhead* readAhead_ = nullptr;
};

} // namespace arvento
