#include "run/run_session.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <unordered_set>

#include "platform/error.h"
#include "platform/files.h"
#include "run/pass_entry.h"
#include "run/run_control.h"
#include "run/run_state.h"
#include "scan/backup_paths.h"
#include "scan/tree_walk.h"
#include "sets/profile_file.h"

namespace arvento {

namespace {

using Clock = std::chrono::steady_clock;

// Values the window has not taken yet are folded together: new files onto the
// last batch, progress onto the last progress, taken entries onto the count.
bool mergeInto(RunEvent& last, RunEvent& next)
{
    if (auto* found = std::get_if<run_event::FilesFound>(&last)) {
        auto* more = std::get_if<run_event::FilesFound>(&next);
        if (!more)
            return false;
        for (std::string& path : more->paths)
            found->paths.push_back(std::move(path));
        found->bytesListed = more->bytesListed;
        return true;
    }
    if (auto* progress = std::get_if<run_event::Progress>(&last)) {
        auto* later = std::get_if<run_event::Progress>(&next);
        if (!later)
            return false;
        const auto take = [](auto& into, auto& from) {
            if (from)
                into = std::move(from);
        };
        take(progress->currentFile, later->currentFile);
        take(progress->fileBarMaximum, later->fileBarMaximum);
        take(progress->fileBarPosition, later->fileBarPosition);
        take(progress->overallPercent, later->overallPercent);
        take(progress->remainingMegabytes, later->remainingMegabytes);
        return true;
    }
    if (auto* taken = std::get_if<run_event::EntriesTaken>(&last)) {
        auto* more = std::get_if<run_event::EntriesTaken>(&next);
        if (!more)
            return false;
        taken->count += more->count;
        return true;
    }
    return false;
}

std::string messageOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

} // namespace

// Everything the worker touches, shared with it so that a worker left behind
// never reaches into a session that is gone.
struct RunSession::Shared : CopyView {
    Shared(BackupSet s, SetFileLocation file, ReadAheadOptions ahead)
        : set(std::move(s))
        , setFile(std::move(file))
        , readAheadOptions(std::move(ahead))
        , mailbox(mergeInto)
        , step(*this, state)
    {
        lastBeat.store(Clock::now().time_since_epoch().count());
    }

    const BackupSet set;
    const SetFileLocation setFile;
    const ReadAheadOptions readAheadOptions;
    platform::Mailbox<RunEvent> mailbox;
    RunState state;
    CopyStep step; // its "to all" answers hold for this window's passes
    std::unique_ptr<PassEntry> passEntry; // made by the first pass
    std::deque<std::string> pending;
    std::stop_token stop; // of the work running now

    std::atomic<bool> topSelected {true};
    // From a command until the last value of its work is posted: the window
    // may give the next command as soon as it has seen that value.
    std::atomic<bool> busy {false};

    std::mutex answerMutex;
    std::condition_variable answered;
    std::optional<OverwriteAnswer> answer;
    // The window is gone: no question will be answered any more.
    bool questionsEnded = false;

    mutable std::mutex beatMutex;
    std::string beatPath;
    std::atomic<Clock::rep> lastBeat {0};

    void beat() { lastBeat.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed); }
    void beat(const std::string& path)
    {
        {
            const std::lock_guard lock(beatMutex);
            beatPath = path;
        }
        beat();
    }

    void list(std::stop_token token);
    void pass(std::stop_token token, const std::string& dateText);
    void stampDate(const std::string& dateText);
    OverwriteAnswer ask(run_event::QuestionKind kind, const std::string& text);
    void show(run_event::Progress progress) { mailbox.post(std::move(progress)); }
    void finish(RunEvent last)
    {
        busy.store(false);
        mailbox.post(std::move(last));
    }

    // CopyView, on the worker's thread.
    void ShowSourceGone(const std::string& text) override { ask(run_event::QuestionKind::SourceGone, text); }
    OverwriteAnswer AskOverwrite(const std::string& text) override
    {
        return ask(run_event::QuestionKind::Overwrite, text);
    }
    void ShowCurrentFile(const std::string& path) override
    {
        if (!path.empty())
            beat(path);
        show({.currentFile = path});
    }
    void SetFileBarMaximum(int maximum) override { show({.fileBarMaximum = maximum}); }
    void SetFileBarPosition(int position) override
    {
        beat();
        show({.fileBarPosition = position});
    }
    void SetOverallPercent(int percent) override { show({.overallPercent = percent}); }
    void ShowRemaining(double megabytes) override { show({.remainingMegabytes = megabytes}); }
    void ReportLeftOut(const std::string& path, LeftOutReason reason, const std::string& detail) override
    {
        mailbox.post(run_event::FileLeftOut {path, LeftOutText(reason, detail)});
    }
};

void RunSession::Shared::list(std::stop_token token)
{
    stop = std::move(token);
    state = RunState {};
    pending.clear();
    std::string error;
    try {
        platform::FileInfoReader files; // the walk goes directory by directory
        std::unordered_set<std::string> unlisted; // each pattern meets a folder again
        WalkFileList(
            set,
            [this, &files](const std::string& path) {
                beat(path);
                pending.push_back(path);
                state.bytesToCopy += static_cast<double>(files.read(path).size);
                mailbox.post(run_event::FilesFound {{path}, state.bytesToCopy});
            },
            stop,
            [this, &unlisted](const std::string& path, WalkProblem problem) {
                if (unlisted.insert(path).second)
                    ReportLeftOut(path,
                                  problem == WalkProblem::Unreadable ? LeftOutReason::FolderUnreadable
                                                                     : LeftOutReason::PathTooLong,
                                  {});
            });
    } catch (...) {
        error = messageOf(std::current_exception());
    }
    state.totalBytes = state.bytesToCopy;
    finish(run_event::ListingEnded {error});
}

void RunSession::Shared::stampDate(const std::string& dateText)
{
    if (set.id.empty())
        throw Error("No backup set is selected");
    ProfileFile file(setFile.path());
    WriteRunDate(file, set.id, dateText);
    // Nothing is copied unless the stamp is on the disk.
    file.flush();
}

void RunSession::Shared::pass(std::stop_token token, const std::string& dateText)
{
    stop = std::move(token);
    beat(set.destination);
    const BackupMapping mapping(set.source, set.destination);
    if (!EnoughFreeSpace(set.destination, state.bytesToCopy, [&] { return BytesToWrite(pending, mapping, stop); })) {
        finish(run_event::PassNotStarted {});
        return;
    }
    try {
        stampDate(dateText);
    } catch (...) {
        finish(run_event::PassNotStarted {messageOf(std::current_exception())});
        return;
    }
    mailbox.post(run_event::PassBegan {});

    std::exception_ptr failure;
    int backedUp = 0;
    // The pass's own, gone with it: its helper never outlives this thread.
    std::optional<ReadAhead> readAhead;
    try {
        // What the pass learns about the folders (letter-case twins, names
        // the drive refuses) holds for every pass of this window.
        if (!passEntry)
            passEntry = std::make_unique<PassEntry>(BackupMapping(set.source, set.destination), step);
        if (readAheadOptions.enabled && platform::kFileStampsKnown) {
            try {
                readAhead.emplace(readAheadOptions, mapping);
                step.UseReadAhead(&*readAhead);
            } catch (const std::system_error&) {
                // No thread to be had: every source is read at its turn.
            }
        }
        const std::size_t turns = pending.size();
        for (std::size_t turn = 0; turn < turns && !pending.empty(); ++turn) {
            // Always the top entry, which the window selects.
            topSelected.store(true);
            const std::string& source = pending.front();
            beat(source);
            if (readAhead)
                readAhead->Expect(pending);
            const PassEntry::Result result = passEntry->BackUp(source);
            backedUp += result.backedUp ? 1 : 0;
            if (result.outcome == PassEntry::Outcome::DirectoryFailed) {
                mailbox.post(run_event::DirectoryFailed {result.directory});
                break;
            }
            // Unless the user picked another entry meanwhile.
            if (topSelected.load()) {
                pending.pop_front();
                mailbox.post(run_event::EntriesTaken {1});
            }
            if (stop.stop_requested())
                break;
        }
    } catch (...) {
        // Ends the pass; the entry stays at the top, unaccounted.
        failure = std::current_exception();
    }
    step.UseReadAhead(nullptr);
    readAhead.reset();
    if (passEntry)
        passEntry->EndPass();

    // A finished pass is on the disk before it shows as finished.
    beat(set.destination);
    std::string error = failure ? messageOf(failure) : std::string();
    try {
        FlushDestination(set.destination);
    } catch (...) {
        // One message: a destination that failed during the pass (a drive
        // pulled out) fails its flush as well, which says nothing new.
        if (!failure)
            error = messageOf(std::current_exception());
    }
    finish(run_event::PassEnded {pending.empty(), error, backedUp});
}

OverwriteAnswer RunSession::Shared::ask(run_event::QuestionKind kind, const std::string& text)
{
    {
        const std::lock_guard lock(answerMutex);
        answer.reset();
    }
    mailbox.post(run_event::Question {kind, text});
    std::unique_lock lock(answerMutex);
    // A session that goes away while it asks takes the answer as the close box.
    answered.wait(lock, [this] { return answer.has_value() || questionsEnded; });
    const OverwriteAnswer given = answer.value_or(OverwriteAnswer::Closed);
    lock.unlock();
    beat();
    return given;
}

RunSession::RunSession(BackupSet set, SetFileLocation setFile, ReadAheadOptions readAhead)
    : shared_(std::make_shared<Shared>(std::move(set), std::move(setFile), std::move(readAhead)))
{}

RunSession::~RunSession()
{
    shared_->mailbox.setWake({});
    endQuestions();
}

void RunSession::endQuestions()
{
    {
        const std::lock_guard lock(shared_->answerMutex);
        shared_->questionsEnded = true;
    }
    shared_->answered.notify_all();
}

platform::Mailbox<RunEvent>& RunSession::mailbox()
{
    return shared_->mailbox;
}

void RunSession::StartListing()
{
    if (shared_->busy.exchange(true))
        return;
    worker_.start([shared = shared_](std::stop_token stop) { shared->list(std::move(stop)); });
}

bool RunSession::StartPass(std::string dateText)
{
    if (shared_->busy.exchange(true))
        return false;
    worker_.start(
        [shared = shared_, date = std::move(dateText)](std::stop_token stop) { shared->pass(std::move(stop), date); });
    return true;
}

void RunSession::Stop()
{
    worker_.requestStop();
}

void RunSession::Answer(OverwriteAnswer answer)
{
    {
        const std::lock_guard lock(shared_->answerMutex);
        shared_->answer = answer;
    }
    shared_->answered.notify_all();
}

void RunSession::SetTopSelected(bool selected)
{
    shared_->topSelected.store(selected);
}

bool RunSession::Working() const
{
    return shared_->busy.load();
}

RunSession::Activity RunSession::CurrentActivity() const
{
    Activity activity;
    {
        const std::lock_guard lock(shared_->beatMutex);
        activity.path = shared_->beatPath;
    }
    activity.idle = Clock::now() - Clock::time_point(Clock::duration(shared_->lastBeat.load()));
    return activity;
}

void RunSession::LeaveBehind(platform::LeftBehind& list)
{
    shared_->mailbox.setWake({});
    endQuestions();
    worker_.leaveBehind(list);
}

std::vector<std::string> RunSession::Pending() const
{
    if (shared_->busy.load())
        return {};
    return {shared_->pending.begin(), shared_->pending.end()};
}

} // namespace arvento
