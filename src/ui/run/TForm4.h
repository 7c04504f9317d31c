#pragma once
// The run window: lists one set's files, and on Start checks the free space,
// stamps the set's date and deals with the listed files one at a time through
// the copy step, with progress, Stop/Pause and resume.
#include <QDialog>
#include <QLocale>
#include <QPoint>
#include <memory>
#include <string>
#include <vector>

#include "run/copy_step.h"
#include "run/run_state.h"
#include "sets/backup_set.h"
#include "sets/set_file.h"

class QLabel;

namespace Ui {
class TForm4Form;
}

namespace arvento {
class PassEntry;
}

namespace arvento::ui {

class PendingList;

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
};

class TForm4 : public QDialog, private CopyView {
    Q_OBJECT
public:
    // Created for one opening, owned by its opener and kept above it. The
    // window keeps the run's totals in state; the overwrite prompt's "to all"
    // answers live in its own copy step, for this window only.
    TForm4(QWidget* owner, RunRequest request, RunState& state);
    ~TForm4() override;

    // Handlers.
    void FormActivate(); // shown: list the files
    void Button4Click(); // Start
    void Button1Click(); // Stop/Pause
    void Button3Click(); // Close
    void ListBox1DblClick(); // open the selected entry

    // The copy step on one entry (see run/copy_step.h).
    void CopyOneFile(const std::string& source, const std::string& backup);

    // Whether Start was pressed in this window.
    bool RunStarted() const { return runStarted_; }

    // "0.00 MB" for a byte count: two decimals, the user's decimal separator,
    // no group separator.
    QString MegabytesText(double megabytes) const;

    void reject() override;

signals:
    // A file of a pass has been dealt with; its entry is still at the top.
    void fileDealtWith();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void StampDate();
    void RunPass();
    void EndPass();
    void ShowPendingCount();
    // The listing's byte total and entry count, when they changed.
    void ShowCounts();
    void SetGrowingLabel(QLabel* label, const QString& text);
    // Brings the label sizes and the bars' paint up to date at the next turn
    // of the event loop.
    void ShowLater();
    void ShowNow();
    // The bar is set at once and painted with the next turn.
    void PaintLater(QWidget* bar);

    // CopyView
    void ShowSourceGone(const std::string& text) override;
    OverwriteAnswer AskOverwrite(const std::string& text) override;
    void ShowCurrentFile(const std::string& path) override;
    void SetFileBarMaximum(int maximum) override;
    void SetFileBarPosition(int position) override;
    void SetOverallPercent(int percent) override;
    void ShowRemaining(double megabytes) override;

    std::unique_ptr<Ui::TForm4Form> ui_;
    RunRequest request_;
    RunState& state_;
    PendingList* pending_ = nullptr;
    std::unique_ptr<CopyStep> copyStep_;
    std::unique_ptr<PassEntry> passEntry_; // made by the first pass
    QLocale locale_;
    bool activated_ = false;
    bool runStarted_ = false;
    bool passRunning_ = false;
    bool showQueued_ = false;
    bool countsChanged_ = false;
    // Labels whose text changed since the last turn.
    std::vector<QLabel*> unsized_;
};

// Opens the run window on the request as the main window's commands do once
// they have checked the set: creates it, disables Start and Stop/Pause, shows
// it modally and releases it when it has closed. Returns whether Start was
// pressed.
bool OpenRunWindow(QWidget* owner, const RunRequest& request, RunState& state);

} // namespace arvento::ui
