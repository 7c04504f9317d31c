/*
 * Serves the program's command-line mode: WantsCommandLine decides from argv whether anything
 * beyond the toolkit's window options was given, and RunCommandLine then parses --list, --run and
 * --run-all against the sets read from the set file. --list builds a table of each set's status
 * report; the run options resolve every name to one set before anything runs, then hand each set
 * to a SetRun. SetRun takes the set's lock, repeats Run set's checks, and drives a RunSession
 * through its listing and its pass by draining the session's mailbox, keeping a queue of listed
 * paths in step with the session's entry events. On a terminal it redraws a progress line and asks
 * questions there; otherwise it answers No, and it ends each set with a summary line.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <unistd.h>
#include <variant>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"
#include "present/run_checks.h"
#include "present/status_text.h"
#include "run/run_session.h"
#include "sets/backup_set.h"
#include "sets/profile_file.h"
#include "sets/set_file.h"
#include "status/set_status.h"
#include "ui/run/run_date.h"

namespace arvento::app {

namespace {

// Why a file whose newer backup copy was kept has no new copy.
const std::string kKeptNewer = "the backup copy is newer and was kept";

using Clock = std::chrono::steady_clock;

// The toolkit's window options, as QGuiApplication and QApplication take
// them (one dash or two).
bool isWindowOption(std::string_view arg, bool& takesValue)
{
    // Options that take a value, given either after '=' or as the next argument.
    static const char* const withValue[] = {
        "platform", "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry", "geometry",   "qwindowtitle",
        "title",    "qwindowicon",        "icon",          "display", "style",           "stylesheet", "session",
        "name"};
    static const char* const flags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
    // A lone "-" or anything not starting with a dash is never a window option.
    if (arg.size() < 2 || arg[0] != '-')
        return false;
    // One or two dashes are stripped alike, so "-style" and "--style" both match.
    arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
    const std::size_t eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    // Accepted with or without "=value", and never takes the next argument.
    if (name == "qmljsdebugger")
        return true;
    // A flag counts only without "=": "--sync=1" is not a window option.
    for (const char* option : flags)
        if (name == option && eq == std::string_view::npos)
            return true;
    for (const char* option : withValue) {
        if (name == option) {
            // "--style fusion" takes "fusion" as its value, so the caller skips it;
            // "--style=fusion" does not.
            takesValue = eq == std::string_view::npos;
            return true;
        }
    }
    return false;
}

// Values written for a reader: a tab, a line break or a backslash would
// break a line of tab-separated values. On a terminal, other control
// characters are written as \xNN too, so a file name cannot steer it.
std::string escaped(std::string_view value, bool forTerminal)
{
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\\':
            out += "\\\\";
            break;
        default: {
            const auto byte = static_cast<unsigned char>(c);
            // Bytes 0x80 and above pass through, so UTF-8 names stay readable; off a terminal,
            // other control bytes are written unchanged.
            if (forTerminal && (byte < 0x20 || byte == 0x7f)) {
                static const char hex[] = "0123456789abcdef";
                out += "\\x";
                // High and low nibble as two hex digits: ESC (0x1b) becomes "\x1b".
                out += hex[byte >> 4];
                out += hex[byte & 15];
            } else {
                out += c;
            }
        }
        }
    }
    return out;
}

// Columns a text takes on a terminal: one per UTF-8 character.
std::size_t columnsOf(std::string_view text)
{
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx): "é" takes two bytes and
    // counts one.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The text cut to at most `columns` terminal columns, keeping its end (the
// file's name), never inside a UTF-8 character.
std::string lastColumns(const std::string& text, std::size_t columns)
{
    if (columnsOf(text) <= columns)
        return text;
    // Zero or one column leaves no room for the ellipsis and a character.
    if (columns < 2)
        return {};
    std::size_t start = text.size();
    std::size_t taken = 0;
    // Walks back until columns-1 characters are taken and stops on a lead byte, so the kept tail
    // starts at a character; the ellipsis fills the last column. "abcdef" cut to 4 gives "…def".
    while (start > 0 && taken < columns - 1) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80)
            ++taken;
    }
    return "\xe2\x80\xa6" + text.substr(start); // …
}

// A message box's text as lines of a terminal or a log.
std::string asLines(std::string text)
{
    // Only CRLF pairs are joined into one line break; a lone CR stays.
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.replace(at, 2, "\n");
    return text;
}

// The present time in the system locale's short format, in the file-name encoding, given to
// StatusReasonText as "now".
std::string workedOutNow()
{
    return QFile::encodeName(QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat))
        .toStdString();
}

std::string megabytes(double bytes)
{
    char text[64];
    // A negative count shows as zero; 1572864 bytes gives "1.50 MB".
    std::snprintf(text, sizeof text, "%.2f MB", std::max(bytes, 0.0) / 1024 / 1024);
    return text;
}

int terminalWidth()
{
    // Falls back to 80 when stdout is no terminal or reports fewer than 20 columns.
    winsize size {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= 20)
        return size.ws_col;
    return 80;
}

std::vector<BackupSet> readSets(const std::string& setFilePath)
{
    const ProfileFile file(setFilePath);
    std::vector<BackupSet> sets;
    // Section names are compared with ASCII letters lowered, and the first spelling is the one
    // read: "Set1" and then "set1" give one set, read from "Set1".
    std::set<std::string> seen; // a section listed twice is one set
    for (const std::string& id : file.ReadSections()) {
        std::string key = id;
        std::transform(key.begin(), key.end(), key.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        if (seen.insert(key).second)
            sets.push_back(ReadSet(file, id, kNeverRunDate));
    }
    return sets;
}

bool sameIdentifier(std::string_view a, std::string_view b)
{
    // ASCII letters only are folded; other bytes must match exactly, and lengths must be equal.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// --list: name, status, reason, source, destination, last run.
int listSets(const std::vector<BackupSet>& sets)
{
    // A header row only on a terminal; the tab-separated output is data rows alone.
    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    std::vector<std::vector<std::string>> rows;
    if (terminal)
        rows.push_back({"Name", "Status", "Reason", "Source", "Destination", "Last run"});
    for (const BackupSet& set : sets) {
        const SetStatusReport report = ReportSetStatus(set);
        rows.push_back({set.name, present::StatusName(report.status), present::StatusReasonText(report, workedOutNow()),
                        set.source, set.destination, set.date});
    }
    // Escaping comes before measuring, so padding counts the written "\t" as two columns.
    for (auto& row : rows)
        for (std::string& value : row)
            value = escaped(value, terminal);
    std::vector<std::size_t> widths(6, 0);
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], columnsOf(row[i]));
    std::string out;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            out += row[i];
            if (i + 1 == row.size())
                break;
            // Each column but the last is padded to its widest value plus two spaces: width 6 and
            // "Name" give four spaces.
            if (terminal)
                out.append(widths[i] - columnsOf(row[i]) + 2, ' ');
            else
                out += '\t';
        }
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return kExitDone;
}

// One set's run from the command line: the checks of Run set, then the run
// window's work, with its questions put to the terminal or answered No.
class SetRun {
public:
    // The set and the set file location are held by reference and must outlive the SetRun.
    SetRun(const BackupSet& set, const SetFileLocation& setFile, bool terminal, bool askTerminal, bool runAll)
        : set_(set)
        , setFile_(setFile)
        , terminal_(terminal)
        , ask_(askTerminal)
        , runAll_(runAll)
    {}

    // Whether the set is current afterwards, with nothing left out.
    bool Run();

private:
    // A file the run did not back up and the reason printed for it.
    struct LeftOut {
        std::string path;
        std::string why;
    };

    void say(const std::string& message) const;
    bool pass();
    void take(RunEvent& event);
    OverwriteAnswer askOverwrite(const std::string& text);
    void drawBar(bool force);
    void clearBar();
    void summary(const SetStatusReport& after);

    const BackupSet& set_;
    const SetFileLocation& setFile_;
    const bool terminal_;
    const bool ask_;
    const bool runAll_;

    // Points at the RunSession local to pass() only while it runs; take() answers questions
    // through it.
    RunSession* session_ = nullptr;
    // Paths listed and not yet taken by the pass, in the session's order; the front is the file in
    // hand.
    std::deque<std::string> pending_;
    std::vector<LeftOut> leftOut_;
    // Files listed so far, and entries the pass has taken off the list.
    std::size_t listed_ = 0;
    std::size_t taken_ = 0;
    std::size_t notCopied_ = 0; // taken off the list without a copy: answered No, gone
    // Bytes in the listing, and bytes still to copy as Progress last reported them; their
    // difference drives the bar.
    double bytesListed_ = 0;
    double remainingBytes_ = 0;
    std::string currentFile_;
    bool failed_ = false;
    // Set by ListingEnded; ends the first event loop in pass().
    bool listingOver_ = false;
    // Set by PassEnded or PassNotStarted; ends the second event loop.
    bool passOver_ = false;
    bool barShown_ = false;
    // Something changed since the bar was last drawn.
    bool barStale_ = false;
    // When the bar was last drawn, for the 100 ms limit.
    Clock::time_point lastDrawn_ {};
};

void SetRun::say(const std::string& message) const
{
    // Flushing stdout first keeps the message after any progress or lines already written when
    // both streams reach one terminal.
    const std::string text = escaped(set_.name, terminal_) + ": " + asLines(message) + "\n";
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

bool SetRun::Run()
{
    const std::string setFilePath = setFile_.path();
    // The lock is held until Run returns; another holder makes the set fail here.
    const SetRunLock lock(setFilePath, set_.id);
    if (lock.runningElsewhere()) {
        say(present::kRunningElsewhere);
        return false;
    }
    // The status walk first, as before a set shown current is run: a set
    // that is current has nothing to do.
    if (ReportSetStatus(set_).status == Current) {
        say(present::kSetIsCurrent);
        return true;
    }
    // A path that is not a full one is never taken from the working directory.
    if (!platform::isFullPath(set_.source) || !platform::directoryExists(set_.source)) {
        say(present::SourceNotFoundMessage());
        return false;
    }
    if (!platform::isFullPath(set_.destination) || !platform::directoryExists(set_.destination)) {
        say(present::DestinationNotFoundMessage());
        return false;
    }
    // Any other value must be chosen in the window first; run-all picks the message variant.
    if (set_.sub != "yes" && set_.sub != "no") {
        say(runAll_ ? present::kChooseSubdirectoriesAll : present::kChooseSubdirectories);
        return false;
    }
    const bool passed = pass();
    // The bar goes before the summary lines are written.
    clearBar();
    // The run's date is in the set file now: the status is worked out from it.
    const BackupSet after = ReadSet(ProfileFile(setFilePath), set_.id, kNeverRunDate);
    const SetStatusReport report = ReportSetStatus(after);
    summary(report);
    // Current only if the pass ran, nothing failed, nothing was left out and the status walk now
    // finds it current.
    return passed && !failed_ && leftOut_.empty() && report.status == Current;
}

bool SetRun::pass()
{
    RunSession session(set_, setFile_);
    session_ = &session;
    platform::MailboxWait<RunEvent> wait(session.mailbox());
    // On a terminal the wait gives up after 100 ms so the bar keeps moving without events;
    // otherwise no limit is given.
    const auto patience = terminal_ ? std::optional<Clock::duration>(std::chrono::milliseconds(100)) : std::nullopt;

    // Listing first, events taken until ListingEnded; a listing error starts no pass.
    session.StartListing();
    while (!listingOver_) {
        for (RunEvent& event : wait.next(patience))
            take(event);
        drawBar(false);
    }
    if (failed_)
        return false;
    // Also with nothing listed: the run is stamped, so a set whose source
    // holds nothing it covers is current afterwards, not never run.
    session.StartPass(QFile::encodeName(ui::RunDateText(QDateTime::currentDateTime())).toStdString());
    // The pass runs until PassEnded, or PassNotStarted when it is refused.
    while (!passOver_) {
        for (RunEvent& event : wait.next(patience))
            take(event);
        drawBar(false);
    }
    // What the pass did not reach: after an error, or a backup folder that
    // could not be made.
    for (const std::string& path : pending_)
        leftOut_.push_back({path, "not dealt with"});
    // Cleared before the session it points at is destroyed on return.
    session_ = nullptr;
    return true;
}

void SetRun::take(RunEvent& event)
{
    if (auto* found = std::get_if<run_event::FilesFound>(&event)) {
        for (std::string& path : found->paths)
            pending_.push_back(std::move(path));
        // Nothing is taken during the listing, so the queue's size is the count listed so far.
        listed_ = pending_.size();
        // The reported bytes are used as the total so far, and nothing is counted as done yet.
        bytesListed_ = remainingBytes_ = found->bytesListed;
        barStale_ = true;
    } else if (auto* listed = std::get_if<run_event::ListingEnded>(&event)) {
        listingOver_ = true;
        if (!listed->error.empty()) {
            clearBar();
            say(listed->error);
            failed_ = true;
        }
    } else if (auto* refused = std::get_if<run_event::PassNotStarted>(&event)) {
        passOver_ = true;
        failed_ = true;
        clearBar();
        say(refused->error.empty() ? std::string(present::kNotEnoughSpace) : refused->error);
    } else if (auto* progress = std::get_if<run_event::Progress>(&event)) {
        if (progress->currentFile)
            currentFile_ = *progress->currentFile;
        if (progress->remainingMegabytes)
            remainingBytes_ = *progress->remainingMegabytes * 1024 * 1024;
        barStale_ = true;
    } else if (auto* taken = std::get_if<run_event::EntriesTaken>(&event)) {
        // Pops at most what is queued, so a count larger than the queue stops at empty.
        for (int i = 0; i < taken->count && !pending_.empty(); ++i) {
            pending_.pop_front();
            ++taken_;
        }
        barStale_ = true;
    } else if (auto* question = std::get_if<run_event::Question>(&event)) {
        // The pass asks about the file in hand, the top entry.
        const std::string source = pending_.empty() ? std::string() : pending_.front();
        // A vanished source is only reported: it is counted as not copied, never put to the user,
        // and answered Yes so the pass goes on.
        if (question->kind == run_event::QuestionKind::SourceGone) {
            clearBar();
            say(question->text);
            ++notCopied_;
            session_->Answer(OverwriteAnswer::Yes);
            return;
        }
        const OverwriteAnswer answer = askOverwrite(question->text);
        // No, No to All and a closed terminal all keep the newer copy; off a terminal the line is
        // printed now and summary skips it.
        if (answer != OverwriteAnswer::Yes && answer != OverwriteAnswer::YesToAll) {
            ++notCopied_;
            leftOut_.push_back({source, kKeptNewer});
            if (!terminal_) {
                const std::string line
                    = escaped(set_.name, false) + ": left out: " + escaped(source, false) + " (" + kKeptNewer + ")\n";
                std::fwrite(line.data(), 1, line.size(), stdout);
            }
        }
        session_->Answer(answer);
    } else if (auto* left = std::get_if<run_event::FileLeftOut>(&event)) {
        // What the run window's report lists: names or sizes the drive
        // refuses, links, unreadable files and folders, copies kept. A
        // question answered No was noted when it was answered.
        if (left->reason != LeftOutText(LeftOutReason::AnsweredNo))
            leftOut_.push_back({left->path, left->reason});
    } else if (auto* failedDirectory = std::get_if<run_event::DirectoryFailed>(&event)) {
        clearBar();
        say(present::DirectoryFailedMessage(failedDirectory->directory));
        // The pass is not stopped here; the loop still waits for its end event.
        failed_ = true;
    } else if (auto* ended = std::get_if<run_event::PassEnded>(&event)) {
        passOver_ = true;
        if (!ended->error.empty()) {
            clearBar();
            say(ended->error);
            failed_ = true;
        }
    }
}

OverwriteAnswer SetRun::askOverwrite(const std::string& text)
{
    // Nobody to ask: a newer backup copy is never overwritten without a person.
    if (!ask_)
        return OverwriteAnswer::No;
    clearBar();
    // Each line made safe for the terminal, the breaks kept.
    const std::string shown = asLines(text);
    std::string prompt = escaped(set_.name, true) + ": ";
    std::size_t start = 0;
    // Each line is escaped on its own so the message's line breaks survive as breaks.
    for (std::size_t nl; (nl = shown.find('\n', start)) != std::string::npos; start = nl + 1)
        prompt += escaped(shown.substr(start, nl - start), true) + "\n";
    prompt += escaped(shown.substr(start), true);
    prompt += "\n[y] Yes  [n] No  [ya] Yes to All  [na] No to All: ";
    for (;;) {
        std::fwrite(prompt.data(), 1, prompt.size(), stdout);
        std::fflush(stdout);
        std::string reply;
        // End of input or a read error answers as the close box does.
        if (!std::getline(std::cin, reply))
            return OverwriteAnswer::Closed; // the terminal went away: as the close box
        // Blanks are dropped and ASCII lowered: " Yes To All " becomes "yestoall".
        std::string word;
        for (const char c : reply)
            if (c != ' ' && c != '\t' && c != '\r')
                word += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (word == "y" || word == "yes")
            return OverwriteAnswer::Yes;
        if (word == "n" || word == "no")
            return OverwriteAnswer::No;
        if (word == "ya" || word == "yestoall")
            return OverwriteAnswer::YesToAll;
        if (word == "na" || word == "notoall")
            return OverwriteAnswer::NoToAll;
        // A reply that fits no answer repeats the question with a shorter prompt.
        prompt = "Please answer y, n, ya or na: ";
    }
}

void SetRun::drawBar(bool force)
{
    // Drawn only on a terminal, and only when something changed unless forced.
    if (!terminal_ || (!barStale_ && !force))
        return;
    const Clock::time_point now = Clock::now();
    // The first draw always happens; later ones at most every 100 ms unless forced.
    if (!force && barShown_ && now - lastDrawn_ < std::chrono::milliseconds(100))
        return;
    lastDrawn_ = now;
    barStale_ = false;
    const int width = terminalWidth();
    const double done = listingOver_ ? std::max(bytesListed_ - remainingBytes_, 0.0) : 0.0;
    // Empty while listing; then by bytes done, or by files when no bytes were listed, or full when
    // nothing was. 200 MB listed, 50 MB left: 0.75, 15 of 20 cells.
    const double fraction
        = listingOver_ ? (bytesListed_ > 0 ? done / bytesListed_ : (listed_ ? double(taken_) / double(listed_) : 1))
                       : 0.0;
    constexpr int kBarCells = 20;
    const int filled = std::clamp(static_cast<int>(fraction * kBarCells), 0, kBarCells);
    std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#')
                       + std::string(static_cast<std::size_t>(kBarCells - filled), '.') + "] ";
    if (!listingOver_)
        line += "listing " + std::to_string(listed_) + " files, " + megabytes(bytesListed_);
    else
        line += std::to_string(taken_) + "/" + std::to_string(listed_) + " files, " + megabytes(done) + " of "
                + megabytes(bytesListed_);
    if (listingOver_ && !currentFile_.empty()) {
        // Columns left after the text, keeping one free: width 80 and a 50-column text leave 29,
        // and the name is cut to 27 after two spaces.
        const std::size_t room
            = static_cast<std::size_t>(width) - 1 - std::min<std::size_t>(columnsOf(line), width - 1);
        if (room > 4)
            line += "  " + lastColumns(escaped(currentFile_, true), room - 2);
    }
    // Back to the line's start, the old text cleared to its end.
    const std::string out = "\r" + lastColumns(line, static_cast<std::size_t>(width) - 1) + "\x1b[K";
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    barShown_ = true;
}

void SetRun::clearBar()
{
    if (!barShown_)
        return;
    // "\r" and the erase-to-end sequence, four bytes.
    std::fwrite("\r\x1b[K", 1, 4, stdout);
    std::fflush(stdout);
    barShown_ = false;
}

void SetRun::summary(const SetStatusReport& after)
{
    // On a terminal every left-out file is listed here; otherwise lines already printed when
    // answered are skipped.
    if (terminal_)
        for (const LeftOut& file : leftOut_) {
            const std::string line
                = escaped(set_.name, true) + ": left out: " + escaped(file.path, true) + " (" + file.why + ")\n";
            std::fwrite(line.data(), 1, line.size(), stdout);
        }
    else
        for (const LeftOut& file : leftOut_) {
            // Questions answered No were printed as they came.
            if (file.why != kKeptNewer) {
                const std::string line
                    = escaped(set_.name, false) + ": left out: " + escaped(file.path, false) + " (" + file.why + ")\n";
                std::fwrite(line.data(), 1, line.size(), stdout);
            }
        }
    // Files taken without a copy are subtracted, floored at zero: 10 taken, 3 not copied gives 7.
    const std::size_t backedUp = taken_ >= notCopied_ ? taken_ - notCopied_ : 0;
    const std::string line = escaped(set_.name, terminal_) + ": " + std::to_string(backedUp) + " of "
                             + std::to_string(listed_) + " files backed up or current, "
                             + std::to_string(leftOut_.size()) + " left out (" + megabytes(bytesListed_) + " listed). "
                             + escaped(present::StatusReasonText(after, workedOutNow()), terminal_) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

std::string helpEpilogue()
{
    return "\n"
           "Without options the window starts. A set is named by its name or by its\n"
           "identifier (its section name in arvento.ini; when sets share a name,\n"
           "--run lists their identifiers).\n"
           "\n"
           "--list prints one line per set: name, status, reason, source,\n"
           "destination, last run. On a terminal it is a table; otherwise the values\n"
           "are separated by tabs, with tab, line break and backslash written as\n"
           "\\t, \\n and \\\\.\n"
           "\n"
           "--run and --run-all work as Run set in the window, without one: a set\n"
           "found current prints \"Set is current!\"; a missing directory prints the\n"
           "window's message and the next set still runs. On a terminal a progress\n"
           "line is shown and a newer backup copy is asked about (Yes / No / Yes to\n"
           "All / No to All); otherwise it is kept and reported as left out, and\n"
           "only what was left out or failed and one summary line per set are\n"
           "printed.\n"
           "\n"
           "Exit codes:\n"
           "  0  every set named is current afterwards (or was current already)\n"
           "  1  a file was left out or failed, a directory is missing, or a set\n"
           "     is running elsewhere\n"
           "  2  bad usage, an unknown set, or a name several sets share\n";
}

} // namespace

bool WantsCommandLine(int argc, char** argv)
{
    // Any argument that is no window option selects the command line, and an option's separate
    // value is skipped: "-style fusion" keeps the window, "--list" does not, and no arguments keep
    // the window.
    for (int i = 1; i < argc; ++i) {
        bool takesValue = false;
        if (!isWindowOption(argv[i], takesValue))
            return true;
        if (takesValue)
            ++i;
    }
    return false;
}

int RunCommandLine(int argc, char** argv)
{
    // A core application without a window, so the command line needs no display.
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Arvento"));
    QCoreApplication::setApplicationName(QStringLiteral("arvento"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.3"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Arvento 2.3: backs up sets of files."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption list(QStringLiteral("list"), QStringLiteral("List the sets and their status."));
    const QCommandLineOption run(QStringLiteral("run"), QStringLiteral("Run the set NAME (more names may follow)."),
                                 QStringLiteral("NAME"));
    const QCommandLineOption runAll(QStringLiteral("run-all"), QStringLiteral("Run every set, in list order."));
    parser.addOptions({list, run, runAll});
    parser.addPositionalArgument(QStringLiteral("NAME"), QStringLiteral("Further sets to run, with --run."),
                                 QStringLiteral("[NAME…]"));

    const auto usageError = [](const QString& text) {
        std::fprintf(stderr, "arvento: %s\nTry 'arvento --help' for more information.\n", qPrintable(text));
        return kExitUsage;
    };
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(help)) {
        const std::string text = parser.helpText().toStdString() + helpEpilogue();
        std::fwrite(text.data(), 1, text.size(), stdout);
        return kExitDone;
    }
    if (parser.isSet(version)) {
        std::printf("Arvento 2.3\n");
        return kExitDone;
    }
    // Exactly one action must be given.
    const int actions = (parser.isSet(list) ? 1 : 0) + (parser.isSet(run) ? 1 : 0) + (parser.isSet(runAll) ? 1 : 0);
    if (actions != 1)
        return usageError(actions == 0 ? QStringLiteral("nothing to do: give --list, --run NAME or --run-all")
                                       : QStringLiteral("give only one of --list, --run and --run-all"));
    // All --run values and any trailing names; trailing names are allowed only with --run.
    QStringList names = parser.values(run);
    names += parser.positionalArguments();
    if (!parser.isSet(run) && !parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    // A failure reading the set file, or listing, exits with kExitLeftOut.
    try {
        const SetFileLocation setFile;
        const std::vector<BackupSet> sets = readSets(setFile.path());
        if (parser.isSet(list))
            return listSets(sets);

        // Every name is looked up before any set runs.
        std::vector<const BackupSet*> chosen;
        // An empty set file prints its message and still exits 0, as no set fails.
        if (parser.isSet(runAll)) {
            for (const BackupSet& set : sets)
                chosen.push_back(&set);
            if (sets.empty())
                std::fprintf(stderr, "%s\n", present::kNoBackupSets);
        }
        // An identifier match wins: only when no identifier matches are names compared, as raw
        // bytes or decoded text.
        for (const QString& name : names) {
            const std::string bytes = QFile::encodeName(name).toStdString();
            std::vector<const BackupSet*> found;
            for (const BackupSet& set : sets)
                if (sameIdentifier(set.id, bytes))
                    found.push_back(&set);
            if (found.empty())
                for (const BackupSet& set : sets)
                    if (set.name == bytes || QFile::decodeName(QByteArray::fromStdString(set.name)) == name)
                        found.push_back(&set);
            if (found.empty()) {
                std::fprintf(stderr, "arvento: no set is named '%s' (see arvento --list)\n",
                             escaped(bytes, true).c_str());
                return kExitUsage;
            }
            if (found.size() > 1) {
                std::string text = "arvento: " + std::to_string(found.size()) + " sets are named '"
                                   + escaped(bytes, true) + "'; name one by its identifier:\n";
                for (const BackupSet* set : found)
                    text += "  " + escaped(set->id, true) + "  (source " + escaped(set->source, true) + ")\n";
                std::fwrite(text.data(), 1, text.size(), stderr);
                return kExitUsage;
            }
            // A set named twice runs once, at its first place.
            if (std::find(chosen.begin(), chosen.end(), found.front()) == chosen.end())
                chosen.push_back(found.front());
        }

        const bool terminal = ::isatty(STDOUT_FILENO) == 1;
        // Questions are put only when stdin is a terminal too.
        const bool ask = terminal && ::isatty(STDIN_FILENO) == 1;
        bool allCurrent = true;
        for (const BackupSet* set : chosen) {
            SetRun setRun(*set, setFile, terminal, ask, parser.isSet(runAll));
            try {
                // Run() is called before the &&, so every set runs after one fails.
                allCurrent = setRun.Run() && allCurrent;
            } catch (const std::exception& error) {
                std::fprintf(stderr, "%s: %s\n", escaped(set->name, terminal).c_str(), asLines(error.what()).c_str());
                allCurrent = false;
            }
        }
        return allCurrent ? kExitDone : kExitLeftOut;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "arvento: %s\n", asLines(error.what()).c_str());
        return kExitLeftOut;
    }
}

} // namespace arvento::app
