// The main window's commands: run one set, run all sets, add, edit and remove
// a set, explore its directories, help and exit.
#include <QApplication>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "present/run_checks.h"
#include "sets/profile_file.h"
#include "sets/set_file.h"
#include "status/set_status.h"
#include "ui/common/at_exit.h"
#include "ui/common/dialogs.h"
#include "ui/editor/TForm2.h"
#include "ui/help/TForm5.h"
#include "ui/main/TForm1.h"
#include "ui/main/status_text.h"
#include "ui/run/TForm4.h"
#include "ui_TForm1.h"

namespace arvento::ui {

QString SourceNotFoundMessage()
{
    return QString::fromStdString(present::SourceNotFoundMessage());
}

QString DestinationNotFoundMessage()
{
    return QString::fromStdString(present::DestinationNotFoundMessage());
}

BackupSet TForm1::readSet(int row, const std::string& missingDate) const
{
    const ProfileFile file(setFile_.path());
    return ReadSet(file, SetIdAt(row), missingDate);
}

bool TForm1::runSet(int row, const BackupSet& set)
{
    // Held while the run window is open: a scheduled run of the same set
    // (or another window) is kept out, and this one keeps out of theirs.
    const SetRunLock running(setFile_.path(), set.id);
    if (running.runningElsewhere()) {
        // Where the run window (472 x 412) would have opened: centred over this window.
        const QPoint at = frameGeometry().center() - QRect(0, 0, 472, 412).center();
        MessageDlgPos(QString::fromLatin1(present::kRunningElsewhere), DlgType::Information, mbOK, at.x(), at.y());
        return false;
    }
    RunRequest request;
    request.set = set;
    request.caption = ui_->ListView1->topLevelItem(row)->text(0);
    request.messageOrigin = frameGeometry().topLeft();
    request.setFile = setFile_;
    request.leftBehind = &leftBehind_;
    const RunOutcome outcome = OpenRunWindow(this, request);
    lastRunLeftOut_ = outcome.filesLeftOut;
    return outcome.started;
}

int TForm1::recheckRow(int row, const BackupSet& set)
{
    // As during a refresh: no command can start while the walk runs.
    setBusy(true);
    AtExit restore([this] {
        setBusy(false);
        focusList();
    });
    checkRows({{row, set}});
    return RowImageIndex(row);
}

std::optional<std::pair<bool, bool>> TForm1::directoriesExist(const BackupSet& set)
{
    // A drive that hangs keeps this look waiting; the window is busy meanwhile.
    setBusy(true);
    AtExit restore([this] {
        setBusy(false);
        focusList();
    });
    return wait_.Run<std::pair<bool, bool>>([source = set.source, destination = set.destination] {
        // A path that is not a full one is never taken from the working directory.
        const auto exists
            = [](const std::string& path) { return platform::isFullPath(path) && platform::directoryExists(path); };
        return std::pair(exists(source), exists(destination));
    });
}

void TForm1::showRunOutcome(int row, BackupSet set)
{
    // The run window wrote the date through its own set-file object: read it afresh.
    set.date = readSet(row).date;
    SetRowLastRun(row, set.date);

    // The icon tells what the backup now holds: a run refused for space,
    // stopped or halted by an error must not show as current.
    recheckRow(row, set);
    // Said by the row until the set's status is worked out again.
    if (lastRunLeftOut_ > 0 && row < ui_->ListView1->topLevelItemCount()) {
        QTreeWidgetItem* item = ui_->ListView1->topLevelItem(row);
        const QString reason = item->toolTip(0) + QLatin1Char('\n') + LeftOutText(lastRunLeftOut_);
        for (int column = 0; column < ui_->ListView1->columnCount(); ++column) {
            item->setToolTip(column, reason);
            item->setData(column, Qt::AccessibleDescriptionRole, reason);
        }
    }
}

void TForm1::ListView1DblClick()
{
    // However the command ends, the list has the keyboard focus again.
    AtExit refocus([this] { focusList(); });
    const int row = SelectedIndex();
    if (row < 0) {
        Addtask1Click();
        return;
    }
    // Read as the refresh reads it, so that its status is worked out alike.
    const BackupSet set = readSet(row, kNeverRunDate);
    // The icon may be hours old: a set is refused as current only once a walk
    // made now agrees.
    if (RowImageIndex(row) == Current && (recheckRow(row, set) == Current || closing_)) {
        if (!closing_)
            MessageDlgPos(QString::fromLatin1(present::kSetIsCurrent), DlgType::Information, mbOK, MessageLeft(180),
                          MessageTop(180));
        return;
    }
    const auto exist = directoriesExist(set);
    if (!exist)
        return; // the window is closing
    if (!exist->first) {
        MessageDlgPos(SourceNotFoundMessage(), DlgType::Information, mbOK, MessageLeft(50), MessageTop(100));
        return;
    }
    if (!exist->second) {
        MessageDlgPos(DestinationNotFoundMessage(), DlgType::Information, mbOK, MessageLeft(50), MessageTop(100));
        return;
    }
    if (set.sub != "yes" && set.sub != "no") {
        MessageDlgPos(QString::fromLatin1(present::kChooseSubdirectories), DlgType::Information, mbOK, MessageLeft(-8),
                      MessageTop(150));
        return;
    }
    if (runSet(row, set))
        showRunOutcome(row, set);
}

void TForm1::BitBtn1Click()
{
    // However the command ends, the list has the keyboard focus again.
    AtExit refocus([this] { focusList(); });
    const int rows = ui_->ListView1->topLevelItemCount();
    if (rows == 0) {
        MessageDlgPos(QString::fromLatin1(present::kNoBackupSets), DlgType::Information, mbOK, MessageLeft(180),
                      MessageTop(180));
        return;
    }
    // Rows whose Current icon a walk has confirmed since the last run window
    // of this command: they are not walked again before being skipped.
    std::vector<bool> confirmed(static_cast<std::size_t>(rows), false);
    bool allCurrent = true;
    for (int i = 0; i < rows; ++i)
        allCurrent = allCurrent && RowImageIndex(i) == Current;
    if (allCurrent) {
        for (int i = 0; i < rows && allCurrent; ++i) {
            allCurrent = recheckRow(i, readSet(i, kNeverRunDate)) == Current;
            confirmed[static_cast<std::size_t>(i)] = allCurrent;
            if (closing_)
                return;
        }
    }
    if (allCurrent) {
        MessageDlgPos(QString::fromLatin1(present::kAllSetsCurrent), DlgType::Information, mbOK, MessageLeft(150),
                      MessageTop(150));
        return;
    }
    for (int i = 0; i < rows; ++i) {
        const BackupSet set = readSet(i, kNeverRunDate);
        const auto exist = directoriesExist(set);
        if (!exist)
            return; // the window is closing
        if (!exist->first || !exist->second)
            continue;
        if (set.sub != "yes" && set.sub != "no") {
            MessageDlgPos(QString::fromLatin1(present::kChooseSubdirectoriesAll), DlgType::Information, mbOK,
                          MessageLeft(150), MessageTop(150));
            return;
        }
        // The row being run is the selected one while its window is open.
        SelectRow(i);
        if (RowImageIndex(i) == Current) {
            if (confirmed[static_cast<std::size_t>(i)])
                continue;
            const int status = recheckRow(i, set);
            if (closing_)
                return;
            // Still current: skipped. A directory gone meanwhile: skipped as
            // such a set always is.
            if (status == Current || status == DirectoryMissing)
                continue;
        }
        const bool started = runSet(i, set);
        // What a run copied can change what other sets hold.
        std::fill(confirmed.begin(), confirmed.end(), false);
        if (started)
            showRunOutcome(i, set);
    }
}

void TForm1::Addtask1Click()
{
    // However the command ends, the list has the keyboard focus again.
    AtExit refocus([this] { focusList(); });
    if (!ui_->ListView1->selectedItems().isEmpty())
        return;
    TForm2 editor(this, EditorRequest {EditorMode::Add, {}, {}, setFile_, [this] { FormActivate(); }});
    editor.exec();
}

void TForm1::Edittask1Click()
{
    // However the command ends, the list has the keyboard focus again.
    AtExit refocus([this] { focusList(); });
    const int row = SelectedIndex();
    if (row < 0)
        return;
    {
        TForm2 editor(this, EditorRequest {EditorMode::Edit, SetIdAt(row), SelectedCaption(), setFile_,
                                           [this] { FormActivate(); }});
        editor.exec();
    }
    RefreshSetList();
}

void TForm1::BitBtn3Click()
{
    // However the command ends, the list has the keyboard focus again.
    AtExit refocus([this] { focusList(); });
    TForm5 help(this);
    help.exec();
}

} // namespace arvento::ui
