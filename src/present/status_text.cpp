/*
 * Turns a set's status report into the words the main window shows. A status number maps to a
 * short name. The report's status picks a sentence, and the missing-directory and not-current
 * sentences are built from the report's path and its kind of difference.
 */
#include "present/status_text.h"

namespace arvento::present {

namespace {

std::string missingDirectoryText(const SetStatusReport& report)
{
    // Any value other than Source is worded as the destination.
    const bool source = report.missing == MissingDirectory::Source;
    // A path that is not full is reported before emptiness is tested, so only an empty path
    // without that flag reads as not set.
    if (report.notFullPath)
        return (source ? "Source directory is not a full path: " : "Destination directory is not a full path: ")
               + report.missingPath;
    if (report.missingPath.empty())
        return source ? "No source directory is set." : "No destination directory is set.";
    return (source ? "Source directory not found: " : "Destination directory not found: ") + report.missingPath;
}

std::string changedFileText(const ChangedFile& changed)
{
    const std::string& file = changed.path;
    switch (changed.difference) {
    case CopyDifference::NoCopy:
        return "Not current: " + file + " has no backup copy.";
    case CopyDifference::CopyOlder:
        return "Not current: the backup copy of " + file + " is older than the file.";
    case CopyDifference::SameAgeOtherSize:
        return "Not current: the backup copy of " + file + " has the same time but another size.";
    case CopyDifference::CopyNewer:
        return "Not current: the backup copy of " + file + " is newer than the file.";
    case CopyDifference::Unreadable:
        // An empty path means the source directory itself could not be read; otherwise the path
        // names the unreadable folder.
        return file.empty() ? std::string("Not current: the source directory cannot be read.")
                            : "Not current: the folder " + file + " cannot be read.";
    case CopyDifference::PathTooLong:
        return "Not current: the path of " + file + " is too long to name.";
    }
    // A difference outside the listed kinds gives an empty text.
    return {};
}

} // namespace

std::string StatusName(int status)
{
    static const char* const names[] = {"Never run", "Directory missing", "Not current", "Current"};
    // Only 0 to 3 have names: 2 gives "Not current", while -1 or 4 give an empty string, which
    // RowSpokenText takes as no status yet.
    return status >= 0 && status <= 3 ? names[status] : "";
}

std::string LeftOutText(int files)
{
    // Only 1 takes the singular; 0 gives "0 files".
    return files == 1 ? std::string("The last run left out 1 file.")
                      : "The last run left out " + std::to_string(files) + " files.";
}

std::string StatusReasonText(const SetStatusReport& report, const std::string& workedOut)
{
    switch (report.status) {
    case NeverRun:
        return "Never run: this set has not been run yet.";
    case DirectoryMissing:
        return missingDirectoryText(report);
    case NotCurrent:
        return changedFileText(report.changed);
    case Current:
        return "Current as of " + workedOut + ".";
    }
    // A status outside the four listed gives an empty text.
    return {};
}

} // namespace arvento::present
