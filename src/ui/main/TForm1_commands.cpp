// The main window's commands: run one set, run all sets, add, edit and remove
// a set, explore its directories, help and exit.
#include <QApplication>
#include <QTreeWidget>

#include "platform/files.h"
#include "sets/profile_file.h"
#include "status/set_status.h"
#include "ui/common/at_exit.h"
#include "ui/common/dialogs.h"
#include "ui/common/event_pump.h"
#include "ui/editor/TForm2.h"
#include "ui/help/TForm5.h"
#include "ui/main/TForm1.h"
#include "ui/run/TForm4.h"
#include "ui_TForm1.h"

namespace arvento::ui {

namespace {

QString directoryNotFound(const char* which)
{
    const QString kind = QString::fromLatin1(which);
    return kind + QStringLiteral(" Directory Not Found.\r\n"
                                 "\r\n"
                                 "Possible Reasons:\r\n"
                                 "\r\n"
                                 "1) Media not present. If removable media, please reinsert or reconnect.\r\n"
                                 "\r\n"
                                 "2) Directory Renamed or Moved by User.\r\n"
                                 "If this is the case, please right click on set name and chose edit set option.\r\n"
                                 "Select a different location on ")
        + kind + QStringLiteral(" Directory.");
}

} // namespace

QString SourceNotFoundMessage()
{
    return directoryNotFound("Source");
}

QString DestinationNotFoundMessage()
{
    return directoryNotFound("Destination");
}

BackupSet TForm1::readSet(int row) const
{
    const ProfileFile file(setFile_.path());
    return ReadSet(file, SetIdAt(row));
}

bool TForm1::runSet(int row, const BackupSet& set)
{
    RunRequest request;
    request.set = set;
    request.caption = ui_->ListView1->topLevelItem(row)->text(0);
    request.messageOrigin = frameGeometry().topLeft();
    request.setFile = setFile_;
    return OpenRunWindow(this, request, runState_);
}

void TForm1::showRunOutcome(int row, BackupSet set)
{
    // The run window wrote the date through its own set-file object: read it afresh.
    set.date = readSet(row).date;
    SetRowLastRun(row, set.date);

    // The icon tells what the backup now holds: a run refused for space,
    // stopped or halted by an error must not show as current.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A disabled control hands the keyboard focus on to the next one, here
    // Run all sets' button, and does not take it back when enabled again: the
    // list gives it up for the walk and takes it back after.
    ui_->ListView1->clearFocus();
    ui_->ListView1->setEnabled(false);
    AtExit restore([this] {
        ui_->ListView1->setEnabled(true);
        QApplication::restoreOverrideCursor();
        focusList();
    });
    SetRowImageIndex(row, EvaluateSetStatus(set, GuiPump(), &runState_.stopRequested));
}

void TForm1::ListView1DblClick()
{
    const ListFocusReturn refocus(*this);
    const int row = SelectedIndex();
    if (row < 0) {
        Addtask1Click();
        return;
    }
    if (RowImageIndex(row) == Current) {
        MessageDlgPos(QStringLiteral("Set is current!"), DlgType::Information, mbOK, MessageLeft(180),
                      MessageTop(180));
        return;
    }
    const BackupSet set = readSet(row);
    if (!platform::directoryExists(set.source)) {
        MessageDlgPos(SourceNotFoundMessage(), DlgType::Information, mbOK, MessageLeft(50), MessageTop(100));
        return;
    }
    if (!platform::directoryExists(set.destination)) {
        MessageDlgPos(DestinationNotFoundMessage(), DlgType::Information, mbOK, MessageLeft(50), MessageTop(100));
        return;
    }
    if (set.sub != "yes" && set.sub != "no") {
        MessageDlgPos(QStringLiteral("Please select whether to copy subdirectories in Source Directory to "
                                     "Destination/Backup Directory."),
                      DlgType::Information, mbOK, MessageLeft(-8), MessageTop(150));
        return;
    }
    if (runSet(row, set))
        showRunOutcome(row, set);
}

void TForm1::BitBtn1Click()
{
    const ListFocusReturn refocus(*this);
    const int rows = ui_->ListView1->topLevelItemCount();
    if (rows == 0) {
        MessageDlgPos(QStringLiteral("No backup sets !"), DlgType::Information, mbOK, MessageLeft(180),
                      MessageTop(180));
        return;
    }
    bool allCurrent = true;
    for (int i = 0; i < rows; ++i)
        allCurrent = allCurrent && RowImageIndex(i) == Current;
    if (allCurrent) {
        MessageDlgPos(QStringLiteral("All sets are current !"), DlgType::Information, mbOK, MessageLeft(150),
                      MessageTop(150));
        return;
    }
    for (int i = 0; i < rows; ++i) {
        const BackupSet set = readSet(i);
        if (!platform::directoryExists(set.source) || !platform::directoryExists(set.destination))
            continue;
        if (set.sub != "yes" && set.sub != "no") {
            MessageDlgPos(QStringLiteral("Please select if you want to search in subdirestories !"),
                          DlgType::Information, mbOK, MessageLeft(150), MessageTop(150));
            return;
        }
        // The row being run is the selected one while its window is open.
        SelectRow(i);
        if (RowImageIndex(i) == Current)
            continue;
        if (runSet(i, set))
            showRunOutcome(i, set);
    }
}

void TForm1::Addtask1Click()
{
    const ListFocusReturn refocus(*this);
    if (!ui_->ListView1->selectedItems().isEmpty())
        return;
    TForm2 editor(this, EditorRequest {EditorMode::Add, {}, {}, setFile_, [this] { FormActivate(); }});
    editor.exec();
}

void TForm1::Edittask1Click()
{
    const ListFocusReturn refocus(*this);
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
    const ListFocusReturn refocus(*this);
    TForm5 help(this);
    help.exec();
}

} // namespace arvento::ui
