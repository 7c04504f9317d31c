// The words of a set's status, as bytes: every state's name and reason, a
// path put in byte for byte (also one that is not UTF-8).
#include <gtest/gtest.h>

#include "present/run_checks.h"
#include "present/status_text.h"

namespace arvento {
namespace {

// Builds a report in the NotCurrent state with the changed path and how its copy differs, so each
// case sets only the fields its reason reads.
SetStatusReport notCurrent(CopyDifference difference, std::string path)
{
    SetStatusReport report;
    report.status = NotCurrent;
    report.changed = {std::move(path), difference};
    return report;
}

// An empty path is how a directory that is not set is told apart from one that is set but not
// found: the reason changes wording, not just the path.
SetStatusReport missing(MissingDirectory which, std::string path)
{
    SetStatusReport report;
    report.status = DirectoryMissing;
    report.missing = which;
    report.missingPath = std::move(path);
    return report;
}

// The path with a byte that is not UTF-8 must come back in the reason byte for byte, not
// re-encoded or replaced.
TEST(StatusText, ReasonForEveryState)
{
    // Current's reason takes its time from the text given to StatusReasonText, so this report
    // needs no other field.
    SetStatusReport current;
    current.status = Current;
    const struct Case {
        SetStatusReport report;
        const char* reason;
    } cases[] = {
        {SetStatusReport {}, "Never run: this set has not been run yet."},
        {missing(MissingDirectory::Source, "/media/usb/Docs"), "Source directory not found: /media/usb/Docs"},
        {missing(MissingDirectory::Destination, "/media/usb"), "Destination directory not found: /media/usb"},
        {missing(MissingDirectory::Source, ""), "No source directory is set."},
        {missing(MissingDirectory::Destination, ""), "No destination directory is set."},
        {notCurrent(CopyDifference::NoCopy, "a/b.txt"), "Not current: a/b.txt has no backup copy."},
        {notCurrent(CopyDifference::CopyOlder, "a/b.txt"),
         "Not current: the backup copy of a/b.txt is older than the file."},
        {notCurrent(CopyDifference::SameAgeOtherSize, "a/b.txt"),
         "Not current: the backup copy of a/b.txt has the same time but another size."},
        {notCurrent(CopyDifference::CopyNewer, "a/b.txt"),
         "Not current: the backup copy of a/b.txt is newer than the file."},
        {notCurrent(CopyDifference::NoCopy, "caf\xe9.txt"), "Not current: caf\xe9.txt has no backup copy."},
        {current, "Current as of 15/12/2026 19:50."},
    };
    // Every case gets the same time text, so the states other than Current must leave it out of
    // their reasons.
    for (const Case& c : cases)
        EXPECT_EQ(present::StatusReasonText(c.report, "15/12/2026 19:50"), c.reason);
}

TEST(StatusText, NamesOfTheFourStates)
{
    EXPECT_EQ(present::StatusName(NeverRun), "Never run");
    EXPECT_EQ(present::StatusName(DirectoryMissing), "Directory missing");
    EXPECT_EQ(present::StatusName(NotCurrent), "Not current");
    EXPECT_EQ(present::StatusName(Current), "Current");
    // Numbers that are no state, one above and one below the four, give an empty name.
    EXPECT_EQ(present::StatusName(4), "");
    EXPECT_EQ(present::StatusName(-1), "");
}

TEST(RunChecks, DirectoryMessagesHaveNineLines)
{
    for (const std::string& text : {present::SourceNotFoundMessage(), present::DestinationNotFoundMessage()}) {
        std::size_t breaks = 0;
        // Searching on from at + 2 steps past the CRLF just found, so each pair is counted once:
        // eight breaks make nine lines.
        for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
            ++breaks;
        EXPECT_EQ(breaks, 8u) << text;
    }
    // The path follows the colon with no space between them.
    EXPECT_EQ(present::DirectoryFailedMessage("/d/x"), "I can't create directory :/d/x\r\nProcess aborted !");
}

} // namespace
} // namespace arvento
