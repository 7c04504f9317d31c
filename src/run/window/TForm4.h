#pragma once
// The run window: lists one set's files, and on Start checks the free space,
// stamps the set's date and deals with the listed files one at a time through
// the copy step, with progress, Stop/Pause and resume.
#include <QDialog>
#include <QLocale>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "run/copy_step.h"
#include "ui_TForm4.h"

namespace arvento::ui {

class PendingList;
class TForm1;

class TForm4 : public QDialog, public Ui::TForm4Form, private CopyView {
    Q_OBJECT
public:
    // Created for one opening, owned by the main window and kept above it.
    explicit TForm4(TForm1& mainForm);
    ~TForm4() override;

    // The pending-file list behind ListBox1.
    PendingList& Pending() const { return *pending_; }
    // True once the listing that runs when the window is shown has finished.
    bool Listed() const { return listed_; }
    // True while a pass runs.
    bool PassRunning() const { return passRunning_; }

    // Handlers.
    void FormActivate();    // shown: list the files
    void Button4Click();    // Start
    void Button1Click();    // Stop/Pause
    void Button3Click();    // Close
    void ListBox1DblClick(); // open the selected entry

    // The copy step on one entry (see run/copy_step.h).
    void CopyOneFile(const std::string& source, const std::string& backup);

    // Called after each file of a pass has been dealt with, before the entry is
    // taken off the list; lets tests act while a pass runs. Empty in the program.
    std::function<void()> PassTurnProbe;

    // "0.00 MB" for a byte count: two decimals, the user's decimal separator,
    // no group separator.
    QString MegabytesText(double megabytes) const;

    void reject() override;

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

    TForm1& mainForm_;
    PendingList* pending_ = nullptr;
    std::unique_ptr<CopyStep> copyStep_;
    QLocale locale_;
    bool activated_ = false;
    bool listed_ = false;
    bool passRunning_ = false;
    bool showQueued_ = false;
    bool countsChanged_ = false;
    // Labels whose text changed since the last turn.
    std::vector<QLabel*> unsized_;
};

// Opens the run window for the main window's selected row as the main window's
// commands do once they have loaded the set's values and cleared RunStarted:
// creates it, disables Start and Stop/Pause, shows it modally and releases it
// when it has closed. Returns whether Start was pressed (RunStarted is 1).
bool OpenRunWindow(TForm1& mainForm);

} // namespace arvento::ui
