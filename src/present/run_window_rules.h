#pragma once
// The run window's behaviour as rules, written once for every front end:
// which of Start, Stop/Pause and Close are enabled after which event, what
// the window says when a listing or a pass ends, refuses or fails, when it
// says it waits for the drive, and the run report's lines. A front end
// implements RunWindowView (its controls, its message boxes) and forwards its
// handlers and the session's wake to these rules; it decides nothing else.
//
// The rules own the window's run session. Values are taken on the window's
// thread only (Take), at most once per 15 ms as the window's throttle calls it.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "present/message_rules.h"
#include "run/copy_step.h"
#include "run/run_session.h"
#include "sets/backup_set.h"
#include "sets/set_file.h"

namespace arvento::present {

enum class RunButton { Start, StopPause, Close };

// The run report shown below the progress once a pass has ended.
struct RunReport {
    // "N files backed up", with "; M left out:" when files were left out.
    std::string heading;
    // "path — reason" (path as bytes), in the order the passes met them.
    std::vector<std::string> lines;
};
RunReport RunReportFor(int filesBackedUp, const std::vector<std::string>& leftOut);

// The overwrite question's buttons, and the answer each of its results
// means: the close box (or any other result) is Closed.
inline constexpr MsgButtons kOverwriteButtons = mbYes | mbNo | mbNoToAll | mbYesToAll;
OverwriteAnswer OverwriteAnswerFor(int modalResult);

// "Waiting for the drive: <path>" (path as bytes).
std::string WaitingText(const std::string& path);

// What a front end's run window draws and asks.
class RunWindowView {
public:
    virtual ~RunWindowView() = default;

    virtual void EnableButton(RunButton button, bool enabled) = 0;
    virtual void SetWaitCursor(bool wait) = 0;
    // The pending list: files found are appended, the top entries taken off.
    virtual void AppendPending(const std::vector<std::string>& paths) = 0;
    virtual void TakeTopPending(int count) = 0;
    virtual int PendingCount() const = 0;
    // The listing is complete: entries appended but not yet shown are shown.
    virtual void PublishPending() = 0;
    // Selects the top entry and scrolls it into view.
    virtual void SelectTop() = 0;
    // Label12, Label8 ("0.00 MB" in the user's decimal separator), Label4.
    virtual void ShowFileCount(const std::string& count) = 0;
    virtual void ShowMegabytes(double megabytes) = 0;
    virtual void ShowCurrentFile(const std::string& path) = 0;
    // ProgressBar1's range (at least 1) and value, ProgressBar2's value.
    virtual void SetFileBarMaximum(int maximum) = 0;
    virtual void SetFileBarPosition(int position) = 0;
    virtual void SetOverallPercent(int percent) = 0;
    // WaitingLabel; nullopt hides it.
    virtual void ShowWaiting(const std::optional<std::string>& text) = 0;
    virtual void ShowReport(const RunReport& report) = 0;
    // The messages, texts as bytes with CR LF between lines.
    virtual void ShowNotEnoughSpace(const std::string& text) = 0; // error box, placed by offset 150, 150
    virtual void ShowSourceGone(const std::string& text) = 0; // information box, OK
    virtual OverwriteAnswer AskOverwrite(const std::string& text) = 0; // warning, the four answers
    virtual void ShowDirectoryFailed(const std::string& text) = 0; // plain box
    virtual void ShowError(const std::string& text) = 0; // the error box
    // Where a window tells its tests and tools what happened; nothing to draw.
    virtual void ListingShown() {}
    virtual void FileDealtWith() {}
    virtual void PassSettled() {}
};

class RunWindowRules {
public:
    // The drive may keep the worker in one call this long, after Stop or
    // while listing, before the window says so and lets itself be closed.
    static constexpr std::chrono::seconds kDriveWait {5};

    RunWindowRules(RunWindowView& view, BackupSet set, SetFileLocation setFile);
    // Leaves a worker stuck on the drive behind (in leftBehind); waits for any other.
    ~RunWindowRules();
    RunWindowRules(const RunWindowRules&) = delete;
    RunWindowRules& operator=(const RunWindowRules&) = delete;

    // The session's mailbox, for the window to set its wake.
    platform::Mailbox<RunEvent>& Mailbox();
    void SetLeftBehind(platform::LeftBehind* list) { leftBehind_ = list; }

    // Handlers. The opener disables Start and Stop/Pause before the window shows.
    void Opened();
    void FormActivate(); // shown: the listing starts
    void Start(const std::string& dateText); // Start pressed, with the date's text
    void StopPause();
    // Close pressed (or the close key): whether the window may close now.
    bool MayClose();
    // The user's selection changed: a pass takes the top off only while it is selected.
    void SelectionChanged(bool topSelected);

    // Takes and shows what the session posted; a call made while a message
    // box of an earlier call is open takes its values once that box is closed.
    void Take();
    // Called every 250 ms from the window's timer: says when work that may
    // hang on the drive has sat in one call too long.
    void WatchDrive();

    bool RunStarted() const { return runStarted_; }
    int FilesLeftOut() const { return static_cast<int>(leftOut_.size()); }
    bool PassRunning() const { return passRunning_; }
    // Whether a selection change is the pass's own (the top being selected or taken off).
    bool SelectingTop() const { return selectingTop_; }
    bool Working() const;

private:
    void take(run_event::FilesFound& found);
    void take(const run_event::ListingEnded& ended);
    void take(const run_event::PassNotStarted& refused);
    void take(const run_event::PassBegan&);
    void take(const run_event::Progress& progress);
    void take(const run_event::EntriesTaken& taken);
    void take(const run_event::Question& question);
    void take(const run_event::DirectoryFailed& failed);
    void take(const run_event::PassEnded& ended);
    void take(const run_event::FileLeftOut& left);
    void showReport();
    void showCounts();
    void selectTop();
    void stopWatching();
    void enableClose(bool enabled);

    RunWindowView& view_;
    std::unique_ptr<RunSession> session_;
    platform::LeftBehind ownLeftBehind_;
    platform::LeftBehind* leftBehind_ = nullptr;
    std::vector<std::string> leftOut_;
    int filesBackedUp_ = 0;
    double bytesListed_ = 0;
    bool listing_ = false;
    bool runStarted_ = false;
    bool passRunning_ = false;
    bool stopAsked_ = false;
    bool watching_ = false;
    bool waitCursor_ = false;
    bool taking_ = false;
    bool takeAgain_ = false;
    bool selectingTop_ = false;
    bool countsChanged_ = false;
    bool closeEnabled_ = true;
};

} // namespace arvento::present
