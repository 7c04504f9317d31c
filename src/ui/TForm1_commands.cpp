// The main window's commands: run one set, run all sets, add, edit and remove
// a set, explore its directories, help and exit.
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QUrl>

#include "platform/files.h"
#include "run/run_values.h"
#include "run/window/TForm4.h"
#include "scan/shared_values.h"
#include "sets/profile_file.h"
#include "sets/set_file.h"
#include "status/set_status.h"
#include "ui/TForm1.h"
#include "ui/TForm2.h"
#include "ui/TForm5.h"
#include "ui/dialogs.h"
#include "ui/editor_values.h"
#include "ui/event_pump.h"

namespace arvento::ui {

namespace {

// Names the kind in both the first and the last line, with CRLF line breaks. For "Source", the
// message starts "Source Directory Not Found." and ends "on Source Directory."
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

void TForm1::loadCurrentValues(int row)
{
    ProfileFile file(setFilePath());
    // row must be a valid index into SetIds; nothing checks it here. The four values fill the
    // shared Current values, which the commands test and showRunOutcome passes to the status walk.
    const std::string& id = SetIds[static_cast<std::size_t>(row)];
    CurrentSource = file.ReadString(id, "source", "");
    CurrentDestination = file.ReadString(id, "destination", "");
    CurrentFilter = file.ReadString(id, "filter", "");
    CurrentSubdirs = file.ReadString(id, "sub", "");
}

// The Current values must already hold this row's set, because the status is worked out from them
// together with the freshly read date.
void TForm1::showRunOutcome(int row)
{
    // The run window wrote the date through its own set-file object: read it afresh.
    std::string date;
    {
        ProfileFile file(setFilePath());
        date = file.ReadString(SetIds[static_cast<std::size_t>(row)], "date", "");
    }
    SetRowLastRun(row, date);

    // The icon tells what the backup now holds: a run refused for space,
    // stopped or halted by an error must not show as current.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ListView1->setEnabled(false);
    const SetValues values {CurrentSource, CurrentDestination, CurrentFilter, CurrentSubdirs, date};
    const Pump pump = GuiPump();
    SetStatus status = NeverRun;
    try {
        status = EvaluateSetStatus(values, pump);
    } catch (...) {
        ListView1->setEnabled(true);
        QApplication::restoreOverrideCursor();
        throw;
    }
    ListView1->setEnabled(true);
    QApplication::restoreOverrideCursor();
    SetRowImageIndex(row, status);
}

void TForm1::ListView1DblClick()
{
    // Cleared first, so a value left from an earlier run cannot make showRunOutcome run after this
    // one.
    RunStarted = 0;
    const int row = SelectedIndex();
    // With no selection, the double click, or Run set from the menu, becomes Add set.
    if (row < 0) {
        Addtask1Click();
        return;
    }
    // Relies on the icon from the last refresh or run; the set is not walked again here.
    if (RowImageIndex(row) == Current) {
        MessageDlgPos(QStringLiteral("Set is current!"), DlgType::Information, mbOK, MessageLeft(180),
                      MessageTop(180));
        return;
    }
    loadCurrentValues(row);
    // The source is checked before the destination, so when both are missing only the source
    // message appears.
    if (!platform::directoryExists(CurrentSource)) {
        MessageDlgPos(SourceNotFoundMessage(), DlgType::Information, mbOK, MessageLeft(50), MessageTop(100));
        return;
    }
    if (!platform::directoryExists(CurrentDestination)) {
        MessageDlgPos(DestinationNotFoundMessage(), DlgType::Information, mbOK, MessageLeft(50), MessageTop(100));
        return;
    }
    // Any sub value other than exactly "yes" or "no", including an empty one, blocks the run.
    if (CurrentSubdirs != "yes" && CurrentSubdirs != "no") {
        MessageDlgPos(QStringLiteral("Please select whether to copy subdirectories in Source Directory to "
                                     "Destination/Backup Directory."),
                      DlgType::Information, mbOK, MessageLeft(-8), MessageTop(150));
        return;
    }
    OpenRunWindow(*this);
    if (RunStarted == 1)
        showRunOutcome(row);
}

void TForm1::BitBtn1Click()
{
    const int rows = ListView1->topLevelItemCount();
    if (rows == 0) {
        MessageDlgPos(QStringLiteral("No backup sets !"), DlgType::Information, mbOK, MessageLeft(180),
                      MessageTop(180));
        return;
    }
    bool allCurrent = true;
    // Stays true only when every row's icon is Current.
    for (int i = 0; i < rows; ++i)
        allCurrent = allCurrent && RowImageIndex(i) == Current;
    if (allCurrent) {
        MessageDlgPos(QStringLiteral("All sets are current !"), DlgType::Information, mbOK, MessageLeft(150),
                      MessageTop(150));
        return;
    }
    for (int i = 0; i < rows; ++i) {
        RunStarted = 0;
        loadCurrentValues(i);
        // Sets with a missing directory are passed over without a message, unlike in Run set.
        if (!platform::directoryExists(CurrentSource) || !platform::directoryExists(CurrentDestination))
            continue;
        // An invalid sub value ends the whole run of sets at that row; the sets before it have
        // already run.
        if (CurrentSubdirs != "yes" && CurrentSubdirs != "no") {
            MessageDlgPos(QStringLiteral("Please select if you want to search in subdirestories !"),
                          DlgType::Information, mbOK, MessageLeft(150), MessageTop(150));
            return;
        }
        // The run window takes its title from the selected row and stamps that set.
        SelectRow(i);
        // Every row reached is selected first, even one that is then skipped as current.
        if (RowImageIndex(i) == Current)
            continue;
        OpenRunWindow(*this);
        if (RunStarted == 1)
            showRunOutcome(i);
    }
}

void TForm1::Addtask1Click()
{
    // Add works only when nothing is selected; a double click on the empty part of the list gets
    // here because the first click cleared the selection.
    if (!ListView1->selectedItems().isEmpty())
        return;
    AddingSet = 1;
    TForm2 editor(this);
    editor.exec();
}

void TForm1::Edittask1Click()
{
    // AddingSet is cleared even when no row is selected and nothing opens.
    AddingSet = 0;
    if (SelectedIndex() < 0)
        return;
    {
        // The editor is destroyed at the end of this block, before the list is rebuilt from the
        // set file; the rebuild leaves no row selected.
        TForm2 editor(this);
        editor.exec();
    }
    RefreshSetList();
}

void TForm1::BitBtn3Click()
{
    TForm5 help(this);
    help.exec();
}

} // namespace arvento::ui
