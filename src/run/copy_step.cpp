#include "run/copy_step.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "platform/copy_files.h"
#include "platform/error.h"
#include "platform/files.h"
#include "run/read_ahead.h"

namespace arvento {

using platform::kPathSeparator;

std::string SourceGoneText(const std::string& source)
{
    return "File " + source + "\r\n does not exist anymore on source ! Skipping ...";
}

std::string OverwriteText(const std::string& backup, char separator)
{
    return "File " + FoldSeparatorPairs(backup, separator)
           + "\r\nin destination is newer than file being copied from source ! Overwrite file ? ";
}

std::string FoldSeparatorPairs(std::string_view path, char separator)
{
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        out += path[i];
        if (path[i] == separator && i + 1 < path.size() && path[i + 1] == separator)
            ++i;
    }
    return out;
}

std::string LeftOutText(LeftOutReason reason, const std::string& detail)
{
    switch (reason) {
    case LeftOutReason::NameRefused:
        return "the drive refuses the name";
    case LeftOutReason::PathTooLong:
        return "the name or path is too long";
    case LeftOutReason::TooLarge:
        return "too large for the drive";
    case LeftOutReason::Permission:
        return "permission denied on the drive";
    case LeftOutReason::LinkInDestination:
        return "a link stands in the destination";
    case LeftOutReason::LetterCaseTwin:
        return "letter-case twin of " + detail;
    case LeftOutReason::CannotRead:
        return detail.empty() ? std::string("cannot be read") : "cannot be read: " + detail;
    case LeftOutReason::FolderUnreadable:
        return "folder cannot be read";
    case LeftOutReason::AnsweredNo:
        return "answered No: the newer backup copy is kept";
    case LeftOutReason::SourceGone:
        return "vanished from the source";
    case LeftOutReason::ReadOnlyCopy:
        return "read-only copy kept";
    case LeftOutReason::NotAFile:
        return "a folder or special file stands where the copy goes";
    case LeftOutReason::Other:
        break;
    }
    return detail.empty() ? std::string("cannot be copied") : "cannot be copied: " + detail;
}

LeftOutReason RefusalReason(int error)
{
    switch (platform::refusalKind(error)) {
    case platform::RefusalKind::Name:
        return LeftOutReason::NameRefused;
    case platform::RefusalKind::PathTooLong:
        return LeftOutReason::PathTooLong;
    case platform::RefusalKind::TooLarge:
        return LeftOutReason::TooLarge;
    case platform::RefusalKind::Permission:
        return LeftOutReason::Permission;
    case platform::RefusalKind::Link:
        return LeftOutReason::LinkInDestination;
    case platform::RefusalKind::Other:
        break;
    }
    return LeftOutReason::Other;
}

int OverallPercent(double done, double total)
{
    if (total == 0)
        return -1;
    // nearbyint in the default rounding mode: halves go to the even neighbour.
    const double percent = std::nearbyint(done * 100 / total);
    if (!(percent > 0))
        return 0;
    return percent >= 100 ? 100 : static_cast<int>(percent);
}

FileBarScale::FileBarScale(std::int64_t size)
{
    if (size < 0)
        size = 0;
    while ((size >> shift_) > INT_MAX)
        ++shift_;
    maximum_ = static_cast<int>(size >> shift_);
}

int FileBarScale::position(std::int64_t bytes) const
{
    if (bytes <= 0)
        return 0;
    return static_cast<int>(std::min<std::int64_t>(bytes >> shift_, maximum_));
}

CopyStep::CopyStep(CopyView& view, RunState& state)
    : view_(view)
    , state_(state)
    , gathered_(kCopyChunk * kChunksPerWrite)
{}

CopyResult CopyStep::CopyOneFile(const std::string& source, const std::string& backup)
{
    platform::BackupFolder folder;
    const std::size_t cut = backup.find_last_of(kPathSeparator);
    if (const int error = folder.open(cut == std::string::npos ? std::string() : backup.substr(0, cut + 1)).code;
        error != 0) {
        if (platform::fileInfo(source).age == platform::kNoFile) {
            view_.ShowSourceGone(SourceGoneText(source));
            return LeaveOut(source, LeftOutReason::SourceGone);
        }
        if (platform::isEntryRefusal(error, backup.substr(0, cut + 1))) {
            view_.ShowCurrentFile(source);
            return LeaveOut(source, RefusalReason(error), platform::osErrorText(error));
        }
        throw Error("Unable to write to " + FoldSeparatorPairs(backup, kPathSeparator) + ": "
                    + platform::osErrorText(error));
    }
    return CopyOneFile(source, folder, backup);
}

CopyResult CopyStep::CopyOneFile(const std::string& source, const platform::BackupFolder& folder,
                                 const std::string& backup)
{
    // Only a regular file counts as a source; anything else stands for a file
    // the walk would never have listed.
    platform::FileStamp looked;
    const platform::FileInfo src = platform::fileInfo(source, looked);
    if (src.age == platform::kNoFile) {
        view_.ShowSourceGone(SourceGoneText(source));
        return LeaveOut(source, LeftOutReason::SourceGone);
    }
    const std::string_view name = std::string_view(backup).substr(backup.find_last_of(kPathSeparator) + 1);
    const platform::FolderLook copy = platform::lookInFolder(folder, name);

    if (src.age < copy.info.age) {
        // The backup copy is newer.
        bool overwrite = yesToAll_;
        if (!yesToAll_ && !noToAll_) {
            switch (view_.AskOverwrite(OverwriteText(backup, kPathSeparator))) {
            case OverwriteAnswer::Yes:
                overwrite = true;
                break;
            case OverwriteAnswer::YesToAll:
                yesToAll_ = true;
                overwrite = true;
                break;
            case OverwriteAnswer::NoToAll:
                noToAll_ = true;
                break;
            case OverwriteAnswer::No:
            case OverwriteAnswer::Closed:
                break;
            }
        }
        if (overwrite)
            return Copy(source, folder, backup, src.age, std::nullopt);
        Account(source, true);
        return LeaveOut(source, LeftOutReason::AnsweredNo);
    }
    // A newer source, or one whose copy has the same age but not the same size
    // (a truncated or damaged copy, or a file changed without its time changing).
    if (src.age > copy.info.age || src.size != copy.info.size)
        return Copy(source, folder, backup, src.age, copy, &looked);
    // A current copy that others may read while its source is private is
    // made as private; its bytes and times stay.
    // (Once the drive shows it keeps no modes, it is not asked again.)
    if (modesKept_ && src.mode != 0 && copy.mode != 0 && (copy.mode & ~platform::copyModeFor(src.mode)) != 0)
        modesKept_ = platform::narrowMode(folder, name, platform::copyModeFor(src.mode));
    Account(source, true, src.size);
    return CopyResult::BackedUp;
}

CopyResult CopyStep::LeaveOut(const std::string& source, LeftOutReason reason, const std::string& detail)
{
    view_.ReportLeftOut(source, reason, detail);
    return CopyResult::LeftOut;
}

CopyResult CopyStep::Copy(const std::string& source, const platform::BackupFolder& folder, const std::string& backup,
                          std::int64_t sourceAge, std::optional<platform::FolderLook> known,
                          const platform::FileStamp* looked)
{
    view_.ShowCurrentFile(source);
    const std::string_view name = std::string_view(backup).substr(backup.find_last_of(kPathSeparator) + 1);

    // A source that cannot be opened, or a backup copy that cannot be made
    // (a read-only copy, a link, a directory or special file in its place, a
    // name or size the drive refuses, a directory that refuses new files), is
    // skipped, reported and not accounted.
    platform::SourceFile in;
    // Read ahead only for the file the decision looked at a moment ago;
    // after a question the source is opened afresh.
    const bool readAhead = readAhead_ && looked && readAhead_->Take(source, *looked, in);
    if (!readAhead)
        if (const platform::OsError error = in.open(source))
            return LeaveOut(source, LeftOutReason::CannotRead, platform::osErrorText(error.code));
    const platform::FolderLook look = known ? *known : platform::lookInFolder(folder, name);
    const platform::BackupTarget target = look.target;
    if (target == platform::BackupTarget::Link)
        return LeaveOut(source, LeftOutReason::LinkInDestination);
    if (target == platform::BackupTarget::Blocked)
        return LeaveOut(source,
                        look.info.age != platform::kNoFile ? LeftOutReason::ReadOnlyCopy : LeftOutReason::NotAFile);
    const std::string& where = folder.path();
    if (swept_.insert(where).second)
        platform::removeCopyLeftovers(folder);

    const auto failure = [&](int error) {
        return Error("Unable to write to " + FoldSeparatorPairs(backup, kPathSeparator) + ": "
                     + platform::osErrorText(error));
    };
    // Whether a failure to make this copy is the copy's own (it is then
    // skipped) or the destination's (it ends the pass).
    const auto entryRefused = [&](int error) { return platform::isEntryRefusal(error, where); };

    platform::NewCopy out;
    bool inPlace = false;
    if (const int error = out.create(folder).code; error != 0) {
        // No new file may be made there, but the older copy may be written:
        // then it is written over in place, without the fail-safe copy.
        if (target == platform::BackupTarget::Replaceable && platform::isPermissionRefusal(error)
            && out.openInPlace(folder, name).code == 0) {
            inPlace = true;
        } else if (entryRefused(error)) {
            return LeaveOut(source, RefusalReason(error), platform::osErrorText(error));
        } else {
            throw failure(error);
        }
    }
    out.takePermissions(in.permissions());

    std::int64_t sourceSize = -1;
    for (;;) {
        const platform::OsError refused = WriteCopy(in, out, source);
        if (refused) {
            if (inPlace || !entryRefused(refused.code))
                throw failure(refused.code);
            return LeaveOut(source, RefusalReason(refused.code),
                            platform::osErrorText(refused.code)); // the temporary file goes
        }
        sourceSize = in.sizeNow();
        in.close();

        // The age taken before the copy began: a source changed meanwhile stays
        // newer than its copy and is copied again by a later run. A failure to
        // set it leaves the copy newer than its source, for a later run to ask about.
        out.setAge(sourceAge);
        // A good copy is only replaced by one that is on the disk; a new copy is
        // flushed with the rest of the pass.
        if (!inPlace && target == platform::BackupTarget::Replaceable)
            if (const platform::OsError error = out.flushData())
                throw failure(error.code);
        const int error = out.commit(backup).code;
        if (error == 0)
            break;
        // The rename was refused. A copy that may be written but not replaced
        // (a shared directory that keeps others' files) is written over in
        // place; a name the drive refuses is skipped.
        if (!inPlace && target == platform::BackupTarget::Replaceable && platform::isPermissionRefusal(error)
            && in.open(source).code == 0 && out.openInPlace(folder, name).code == 0) {
            inPlace = true;
            out.takePermissions(in.permissions());
            continue;
        }
        if (!inPlace && !out.lost() && entryRefused(error))
            return LeaveOut(source, RefusalReason(error), platform::osErrorText(error));
        throw failure(error);
    }

    Account(source, false, sourceSize);
    view_.ShowCurrentFile({});
    view_.SetFileBarPosition(0);
    return CopyResult::BackedUp;
}

platform::OsError CopyStep::WriteCopy(platform::SourceFile& in, platform::NewCopy& out, const std::string& source)
{
    const std::int64_t size = in.size();
    const FileBarScale bar(size);
    view_.SetFileBarMaximum(bar.maximum());

    // One chunk per read, the bar moving between reads; the chunks go to the
    // copy in gathered runs. A copy is only put in place
    // once all of it is written, so when its bytes went out does not matter.
    std::size_t held = 0;
    std::int64_t left = size;
    std::int64_t copied = 0;
    while (left > 0) {
        if (held + kCopyChunk > gathered_.size()) {
            if (platform::OsError error = out.write(gathered_.data(), held))
                return error;
            held = 0;
        }
        // Never past the size the file had when its copy began: a file that
        // grows meanwhile is copied as it was then, and copied again later.
        const std::int64_t n
            = in.read(gathered_.data() + held,
                      static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(kCopyChunk))));
        if (n < 0)
            throw Error("Unable to read " + source + ": " + platform::osErrorText(in.error().code));
        if (n == 0)
            break; // the source became shorter than it was when opened
        left -= n;
        held += static_cast<std::size_t>(n);
        copied += n;
        view_.SetFileBarPosition(bar.position(copied));
    }
    if (held > 0)
        return out.write(gathered_.data(), held);
    return {};
}

void CopyStep::Account(const std::string& source, bool fullBarRule, std::optional<std::int64_t> sizeNow)
{
    // The size the source has now, not the bytes copied nor its listed size.
    const double size = static_cast<double>(sizeNow ? *sizeNow : platform::fileSize(source));
    state_.bytesDone += size;
    const int percent = OverallPercent(state_.bytesDone, state_.totalBytes);
    if (percent >= 0)
        view_.SetOverallPercent(percent);
    state_.bytesToCopy -= size;
    if (state_.bytesToCopy >= 0) {
        view_.ShowRemaining(state_.bytesToCopy / 1024 / 1024);
    } else {
        view_.ShowRemaining(0);
        if (fullBarRule)
            view_.SetOverallPercent(100);
    }
    if (fullBarRule) {
        view_.ShowCurrentFile({});
        view_.SetFileBarPosition(0);
    }
}

} // namespace arvento
