#include "present/run_window_rules.h"

#include <algorithm>
#include <variant>

#include "present/run_checks.h"

namespace arvento::present {

RunReport RunReportFor(int filesBackedUp, const std::vector<std::string>& leftOut)
{
    RunReport report;
    report.heading
        = filesBackedUp == 1 ? std::string("1 file backed up") : std::to_string(filesBackedUp) + " files backed up";
    if (!leftOut.empty())
        report.heading += leftOut.size() == 1 ? std::string("; 1 left out:")
                                              : "; " + std::to_string(leftOut.size()) + " left out:";
    report.lines = leftOut;
    return report;
}

OverwriteAnswer OverwriteAnswerFor(int modalResult)
{
    switch (modalResult) {
    case mrYes:
        return OverwriteAnswer::Yes;
    case mrNo:
        return OverwriteAnswer::No;
    case mrNoToAll:
        return OverwriteAnswer::NoToAll;
    case mrYesToAll:
        return OverwriteAnswer::YesToAll;
    default:
        return OverwriteAnswer::Closed;
    }
}

std::string WaitingText(const std::string& path)
{
    return "Waiting for the drive: " + path;
}

RunWindowRules::RunWindowRules(RunWindowView& view, BackupSet set, SetFileLocation setFile)
    : view_(view)
    , session_(std::make_unique<RunSession>(std::move(set), std::move(setFile)))
{}

RunWindowRules::~RunWindowRules()
{
    // A worker stuck on the drive is left to itself; any other is stopped
    // and waited for (it finishes the file in hand).
    if (session_->Working() && session_->CurrentActivity().idle >= kDriveWait)
        session_->LeaveBehind(leftBehind_ ? *leftBehind_ : ownLeftBehind_);
    session_.reset();
}

platform::Mailbox<RunEvent>& RunWindowRules::Mailbox()
{
    return session_->mailbox();
}

bool RunWindowRules::Working() const
{
    return session_->Working();
}

void RunWindowRules::enableClose(bool enabled)
{
    closeEnabled_ = enabled;
    view_.EnableButton(RunButton::Close, enabled);
}

void RunWindowRules::Opened()
{
    view_.EnableButton(RunButton::StopPause, false);
    view_.EnableButton(RunButton::Start, false);
}

void RunWindowRules::FormActivate()
{
    if (session_->Working())
        return;
    bytesListed_ = 0;
    if (!waitCursor_) {
        view_.SetWaitCursor(true);
        waitCursor_ = true;
    }
    enableClose(false);
    view_.SetOverallPercent(0);
    session_->StartListing();
    watching_ = true;
}

void RunWindowRules::Take()
{
    // A message box opened for one value runs the window's message loop;
    // values that arrive meanwhile wait until this batch is through, so they
    // keep their order.
    if (taking_) {
        takeAgain_ = true;
        return;
    }
    taking_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done {taking_};
    do {
        takeAgain_ = false;
        for (RunEvent& event : session_->mailbox().take())
            std::visit([this](auto& value) { take(value); }, event);
        showCounts();
        if (passRunning_)
            selectTop();
    } while (takeAgain_);
}

void RunWindowRules::take(run_event::FilesFound& found)
{
    view_.AppendPending(found.paths);
    bytesListed_ = found.bytesListed;
    countsChanged_ = true;
}

void RunWindowRules::take(const run_event::ListingEnded& ended)
{
    view_.PublishPending();
    // The counts as listed; an empty list leaves them as drawn.
    showCounts();
    if (view_.PendingCount() > 0) {
        view_.EnableButton(RunButton::StopPause, false);
        view_.EnableButton(RunButton::Start, true);
    } else {
        view_.ShowFileCount("0");
        // Nothing to start: what could not be listed (a source folder that
        // cannot be read) is shown now, as a pass would show it.
        if (!leftOut_.empty())
            showReport();
    }
    enableClose(true);
    stopWatching();
    if (waitCursor_) {
        view_.SetWaitCursor(false);
        waitCursor_ = false;
    }
    view_.ListingShown();
    if (!ended.error.empty())
        view_.ShowError(ended.error);
}

void RunWindowRules::Start(const std::string& dateText)
{
    // Start stays enabled after Stop/Pause while the pass finishes its file;
    // a press then must not begin a second pass inside the running one.
    if (passRunning_ || session_->Working())
        return;
    view_.EnableButton(RunButton::Start, false);
    runStarted_ = true; // also when the room check refuses the run
    stopAsked_ = false;
    // Nothing closes the window while Start checks the room and stamps the date.
    enableClose(false);
    session_->StartPass(dateText);
    // The room query and the stamp may wait on a drive too.
    watching_ = true;
}

void RunWindowRules::take(const run_event::PassNotStarted& refused)
{
    stopWatching();
    enableClose(true);
    if (!refused.error.empty()) {
        view_.PassSettled();
        view_.ShowError(refused.error);
        return;
    }
    view_.ShowNotEnoughSpace(kNotEnoughSpace);
    view_.EnableButton(RunButton::Start, true);
    view_.PassSettled();
}

void RunWindowRules::take(const run_event::PassBegan&)
{
    passRunning_ = true;
    enableClose(false);
    view_.EnableButton(RunButton::StopPause, true);
    watching_ = true;
    selectTop();
}

void RunWindowRules::selectTop()
{
    if (view_.PendingCount() == 0)
        return;
    selectingTop_ = true;
    view_.SelectTop();
    selectingTop_ = false;
}

void RunWindowRules::SelectionChanged(bool topSelected)
{
    if (passRunning_ && !selectingTop_ && view_.PendingCount() > 0)
        session_->SetTopSelected(topSelected);
}

void RunWindowRules::take(const run_event::Progress& progress)
{
    if (progress.currentFile)
        view_.ShowCurrentFile(*progress.currentFile);
    // An empty file gets an empty bar, not a busy indicator (0..0).
    if (progress.fileBarMaximum)
        view_.SetFileBarMaximum(std::max(*progress.fileBarMaximum, 1));
    if (progress.fileBarPosition)
        view_.SetFileBarPosition(*progress.fileBarPosition);
    if (progress.overallPercent)
        view_.SetOverallPercent(*progress.overallPercent);
    if (progress.remainingMegabytes)
        view_.ShowMegabytes(*progress.remainingMegabytes);
}

void RunWindowRules::take(const run_event::EntriesTaken& taken)
{
    for (int i = 0; i < taken.count && view_.PendingCount() > 0; ++i) {
        view_.FileDealtWith();
        // The selection leaves the entry taken off: that is not the user
        // picking another entry, which would keep the pass's file in hand.
        selectingTop_ = true;
        view_.TakeTopPending(1);
        selectingTop_ = false;
    }
    view_.ShowFileCount(std::to_string(view_.PendingCount()));
}

void RunWindowRules::take(const run_event::Question& question)
{
    if (question.kind == run_event::QuestionKind::SourceGone) {
        view_.ShowSourceGone(question.text);
        session_->Answer(OverwriteAnswer::Yes);
        return;
    }
    session_->Answer(view_.AskOverwrite(question.text));
}

void RunWindowRules::take(const run_event::DirectoryFailed& failed)
{
    view_.ShowDirectoryFailed(DirectoryFailedMessage(failed.directory));
}

void RunWindowRules::take(const run_event::PassEnded& ended)
{
    passRunning_ = false;
    stopWatching();
    if (ended.listEmpty) {
        view_.EnableButton(RunButton::StopPause, false);
        view_.EnableButton(RunButton::Start, false);
        view_.SetOverallPercent(100);
        view_.ShowMegabytes(0);
    }
    enableClose(true);
    filesBackedUp_ += ended.filesBackedUp;
    showReport();
    view_.PassSettled();
    if (!ended.error.empty())
        view_.ShowError(ended.error);
}

void RunWindowRules::take(const run_event::FileLeftOut& left)
{
    leftOut_.push_back(left.path + " \u2014 " + left.reason);
}

void RunWindowRules::showReport()
{
    view_.ShowReport(RunReportFor(filesBackedUp_, leftOut_));
}

void RunWindowRules::showCounts()
{
    if (!countsChanged_)
        return;
    countsChanged_ = false;
    view_.ShowMegabytes(bytesListed_ / 1024 / 1024);
    view_.ShowFileCount(std::to_string(view_.PendingCount()));
}

void RunWindowRules::stopWatching()
{
    watching_ = false;
    view_.ShowWaiting(std::nullopt);
}

void RunWindowRules::WatchDrive()
{
    // Only a listing, or a pass the user asked to stop, waits for the drive
    // in the user's way.
    if (!watching_ || !session_->Working() || (passRunning_ && !stopAsked_))
        return;
    const RunSession::Activity activity = session_->CurrentActivity();
    if (activity.idle < kDriveWait)
        return;
    view_.ShowWaiting(WaitingText(activity.path));
    enableClose(true);
}

void RunWindowRules::StopPause()
{
    session_->Stop();
    stopAsked_ = true;
    view_.EnableButton(RunButton::StopPause, false);
    view_.EnableButton(RunButton::Start, true);
}

bool RunWindowRules::MayClose()
{
    // The window can only be closed while Close is enabled. Close is only
    // enabled during work when the drive hangs: the worker is left to
    // itself, its file stays a temporary file for a later run to sweep.
    if (!closeEnabled_)
        return false;
    if (session_->Working())
        session_->LeaveBehind(leftBehind_ ? *leftBehind_ : ownLeftBehind_);
    return true;
}

} // namespace arvento::present
