#pragma once
// One run window's work, away from the window's thread: the listing of a
// set's files and the passes over them run on a worker thread, and what the
// window must show comes back as values in the session's mailbox. The window
// takes them when woken (at most once per 15 ms is plenty) and sends the
// user's commands: start, stop, the answer to a question, whether the top
// entry is still the selected one. Nothing here knows of any toolkit.
//
// The session keeps the list of files still to deal with; the window shows a
// copy of it, kept in step by the values it takes. A pass always deals with
// the top entry and takes it off when done, unless the user selected another
// entry meanwhile; Stop takes effect once the file in hand is finished.
// While it writes one file, a helper thread reads the next small ones
// (ReadAhead): what a pass does and posts is the same either way.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/mailbox.h"
#include "platform/worker.h"
#include "run/copy_step.h"
#include "run/read_ahead.h"
#include "sets/backup_set.h"
#include "sets/set_file.h"

namespace arvento {

namespace run_event {

// Files found by the listing, in walk order, and the byte total listed so far.
struct FilesFound {
    std::vector<std::string> paths;
    double bytesListed = 0;
};
// The listing is over; an error ended it early.
struct ListingEnded {
    std::string error;
};
// Start found too little room (no error), or could not stamp the date.
struct PassNotStarted {
    std::string error;
};
// The date is stamped; the pass deals with the files now.
struct PassBegan {};
// What the copy step shows; only what changed since the last value is set.
struct Progress {
    std::optional<std::string> currentFile {};
    std::optional<int> fileBarMaximum {};
    std::optional<int> fileBarPosition {};
    std::optional<int> overallPercent {};
    std::optional<double> remainingMegabytes {};
};
// The top entries dealt with and taken off the list.
struct EntriesTaken {
    int count = 0;
};
// The pass waits for an answer (Answer) to this question.
enum class QuestionKind { SourceGone, Overwrite };
struct Question {
    QuestionKind kind = QuestionKind::SourceGone;
    std::string text;
};
// A listed file that has no current backup copy after the pass dealt with it,
// or a source folder the listing could not read, with the reason in plain words.
struct FileLeftOut {
    std::string path;
    std::string reason;
};
// The backup directory could not be made; the pass ends.
struct DirectoryFailed {
    std::string directory;
};
// The pass is over and its copies flushed; error: what ended it, or the
// flush's failure.
struct PassEnded {
    bool listEmpty = false;
    std::string error;
    // The files this pass copied or found current.
    int filesBackedUp = 0;
};

} // namespace run_event

using RunEvent = std::variant<run_event::FilesFound, run_event::ListingEnded, run_event::PassNotStarted,
                              run_event::PassBegan, run_event::Progress, run_event::EntriesTaken, run_event::Question,
                              run_event::DirectoryFailed, run_event::PassEnded, run_event::FileLeftOut>;

class RunSession {
public:
    // Start stamps the set's date in the set file.
    RunSession(BackupSet set, SetFileLocation setFile, ReadAheadOptions readAhead = {});
    // Stops the work and waits for it, unless it was left behind.
    ~RunSession();

    platform::Mailbox<RunEvent>& mailbox();

    // Lists the set's files (the set's backup is not entered).
    void StartListing();
    // Start: the free-space check, the date stamp (dateText, as shown), then
    // the pass. False, and nothing done, while earlier work still runs.
    bool StartPass(std::string dateText);
    // Stop/Pause: the pass ends after the file in hand.
    void Stop();
    // The answer to the open question (any answer closes a SourceGone box).
    void Answer(OverwriteAnswer answer);
    // Whether the top entry is still the selected one; a pass takes an entry
    // off only when it is.
    void SetTopSelected(bool selected);

    bool Working() const;
    // What the worker is busy with, and for how long it has made no
    // progress: a drive that hangs keeps it in one call.
    struct Activity {
        std::string path;
        std::chrono::steady_clock::duration idle {};
    };
    Activity CurrentActivity() const;
    // Lets a worker that is stuck go on alone (see platform::Worker).
    void LeaveBehind(platform::LeftBehind& list);

    // The entries still to deal with, as the worker sees them; only while
    // no work runs.
    std::vector<std::string> Pending() const;

private:
    void endQuestions();

    struct Shared;
    std::shared_ptr<Shared> shared_;
    platform::Worker worker_;
};

} // namespace arvento
