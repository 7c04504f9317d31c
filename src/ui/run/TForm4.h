#pragma once
// The run window: lists one set's files, and on Start checks the free space,
// stamps the set's date and deals with the listed files one at a time through
// the copy step, with progress, Stop/Pause and resume.
#include <QDialog>
#include <QLocale>
#include <QPoint>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "platform/worker.h"
#include "present/run_window_rules.h"
#include "run/run_session.h"
#include "sets/backup_set.h"
#include "sets/set_file.h"

class QLabel;
class QPlainTextEdit;

namespace Ui {
class TForm4Form;
}

namespace arvento::ui {

class PendingList;
class Throttle;

// What a run window is opened on.
struct RunRequest {
    // The set, as its opener read it from the set file; its date is stamped
    // under set.id.
    BackupSet set;
    // The caption of the set's row: the window's title and set name.
    QString caption;
    // The opener's frame top-left: messages placed by offset are placed from it.
    QPoint messageOrigin;
    SetFileLocation setFile;
    // Where a worker stuck on a drive is left when the window closes; the
    // window keeps its own when none is given.
    platform::LeftBehind* leftBehind = nullptr;
};

class TForm4 : public QDialog, private present::RunWindowView {
    Q_OBJECT
public:
    // Created for one opening, owned by its opener and kept above it. The
    // window's run session does the work on its own thread; the overwrite
    // prompt's "to all" answers hold for this window only.
    TForm4(QWidget* owner, RunRequest request);
    ~TForm4() override;

    // Handlers.
    void FormActivate(); // shown: list the files (listingEnded when done)
    void Button4Click(); // Start (passEnded when the pass is over or refused)
    void Button1Click(); // Stop/Pause
    void Button3Click(); // Close
    void ListBox1DblClick(); // open the selected entry

    // Whether Start was pressed in this window.
    bool RunStarted() const { return rules_->RunStarted(); }
    // How many listed files (and source folders) its passes left without a
    // current backup copy, as the run report lists them.
    int FilesLeftOut() const { return rules_->FilesLeftOut(); }

    // "0.00 MB" for a byte count: two decimals, the user's decimal separator,
    // no group separator.
    QString MegabytesText(double megabytes) const;

    // How long the worker may sit in one call on the drive, after Stop or
    // while listing, before the window says so and lets itself be closed.
    static constexpr std::chrono::seconds kDriveWait = present::RunWindowRules::kDriveWait;

    void reject() override;

signals:
    // The listing is complete and shown.
    void listingEnded();
    // A file of a pass has been dealt with and its entry is about to be taken
    // off the list (it is still at the top).
    void fileDealtWith();
    // Start's work is over: the pass ended and is shown, or it never began.
    void passEnded();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    // What the run window's rules draw and ask.
    void EnableButton(present::RunButton button, bool enabled) override;
    void SetWaitCursor(bool wait) override;
    void AppendPending(const std::vector<std::string>& paths) override;
    void TakeTopPending(int count) override;
    int PendingCount() const override;
    void PublishPending() override;
    void SelectTop() override;
    void ShowFileCount(const std::string& count) override;
    void ShowMegabytes(double megabytes) override;
    void ShowCurrentFile(const std::string& path) override;
    void SetFileBarMaximum(int maximum) override;
    void SetFileBarPosition(int position) override;
    void SetOverallPercent(int percent) override;
    void ShowWaiting(const std::optional<std::string>& text) override;
    void ShowReport(const present::RunReport& report) override;
    void ShowNotEnoughSpace(const std::string& text) override;
    void ShowSourceGone(const std::string& text) override;
    OverwriteAnswer AskOverwrite(const std::string& text) override;
    void ShowDirectoryFailed(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void ListingShown() override;
    void FileDealtWith() override;
    void PassSettled() override;

    void SetGrowingLabel(QLabel* label, const QString& text);
    void restoreCursor();

    std::unique_ptr<Ui::TForm4Form> ui_;
    RunRequest request_;
    PendingList* pending_ = nullptr;
    Throttle* reports_ = nullptr;
    QLabel* waitingLabel_ = nullptr;
    QLabel* reportLabel_ = nullptr;
    QPlainTextEdit* reportList_ = nullptr;
    std::size_t reportLines_ = 0; // the lines the report shows
    QTimer driveWatch_;
    std::unique_ptr<present::RunWindowRules> rules_;
    QLocale locale_;
    bool activated_ = false;
    bool cursorSet_ = false;
};

// What a run window tells its opener when it has closed.
struct RunOutcome {
    bool started = false; // Start was pressed
    int filesLeftOut = 0; // the run report's lines
};

// Opens the run window on the request as the main window's commands do once
// they have checked the set: creates it, disables Start and Stop/Pause, shows
// it modally and releases it when it has closed.
RunOutcome OpenRunWindow(QWidget* owner, const RunRequest& request);

} // namespace arvento::ui
