// The main window's commands: run one set, run all sets, add, edit and remove
// a set, explore its directories, help and exit.
#include <QApplication>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

#include "platform/at_exit.h"
#include "present/main_commands.h"
#include "present/main_rows.h"
#include "present/run_checks.h"
#include "sets/profile_file.h"
#include "sets/set_file.h"
#include "status/set_status.h"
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

int TForm1::recheckRow(int row, const BackupSet& set)
{
    recheckRows({{row, set}});
    return RowImageIndex(row);
}

void TForm1::recheckRows(const std::vector<std::pair<int, BackupSet>>& rows)
{
    if (rows.empty())
        return;
    // As during a refresh: no command can start while the walks run.
    setBusy(true);
    AtExit restore([this] {
        setBusy(false);
        focusList();
    });
    checkRows(rows);
}

std::optional<std::pair<bool, bool>> TForm1::directoriesExist(const BackupSet& set)
{
    // A drive that hangs keeps this look waiting; the window is busy meanwhile.
    setBusy(true);
    AtExit restore([this] {
        setBusy(false);
        focusList();
    });
    return wait_.Run<std::pair<bool, bool>>([set] { return present::LookForDirectories(set); });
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

// The window as the command rules see it: its rows, its messages placed from
// its frame, its own windows.
class TForm1::CommandView : public present::MainView {
public:
    explicit CommandView(TForm1& window)
        : w_(window)
    {}

    int RowCount() const override { return w_.ui_->ListView1->topLevelItemCount(); }
    int SelectedRow() const override { return w_.SelectedIndex(); }
    void SelectRow(int row) override { w_.SelectRow(row); }
    int RowStatus(int row) const override { return w_.RowImageIndex(row); }
    BackupSet ReadRowSet(int row) const override { return w_.readSet(row, kNeverRunDate); }
    int RecheckRow(int row, const BackupSet& set) override { return w_.recheckRow(row, set); }
    std::optional<std::pair<bool, bool>> DirectoriesExist(const BackupSet& set) override
    {
        return w_.directoriesExist(set);
    }
    bool Closing() const override { return w_.closing_; }

    void ShowMessage(const present::Notice& notice) override
    {
        const QPoint at = placed(notice);
        MessageDlgPos(QString::fromStdString(notice.text), DlgType::Information, mbOK, at.x(), at.y());
    }
    bool AskYesNo(const present::Notice& notice) override
    {
        const QPoint at = placed(notice);
        return MessageDlgPos(QString::fromStdString(notice.text), DlgType::Information, mbYes | mbNo, at.x(), at.y())
               == mrYes;
    }

    bool OpenRunWindow(int row, const BackupSet& set) override
    {
        RunRequest request;
        request.set = set;
        request.caption = w_.ui_->ListView1->topLevelItem(row)->text(0);
        request.messageOrigin = w_.frameGeometry().topLeft();
        request.setFile = w_.setFile_;
        request.leftBehind = &w_.leftBehind_;
        const RunOutcome outcome = arvento::ui::OpenRunWindow(&w_, request);
        w_.lastRunLeftOut_ = outcome.filesLeftOut;
        return outcome.started;
    }
    void ShowRunOutcome(int row, const BackupSet& set) override { w_.showRunOutcome(row, set); }
    void OpenEditorForNewSet() override
    {
        TForm2 editor(&w_, EditorRequest {EditorMode::Add, {}, {}, w_.setFile_, [this] { w_.FormActivate(); }});
        editor.exec();
    }
    void DropRow(int row) override
    {
        // A removed row hands on neither the selection nor the keyboard: the
        // list itself would select the next row (it keeps one row selected
        // where it can), and a second Delete would remove a set nobody chose.
        // The keyboard stays at the removed row's place, on no selection.
        QTreeWidget* list = w_.ui_->ListView1;
        list->clearSelection();
        list->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        delete list->takeTopLevelItem(row);
        const int next = std::min(row, list->topLevelItemCount() - 1);
        if (next >= 0)
            list->selectionModel()->setCurrentIndex(list->model()->index(next, 0), QItemSelectionModel::NoUpdate);
    }
    std::string SetFilePath() const override { return w_.setFile_.path(); }
    std::string SetIdAt(int row) const override { return w_.SetIdAt(row); }

private:
    QPoint placed(const present::Notice& notice) const
    {
        if (notice.placement == present::Placement::OverRunWindow)
            return w_.frameGeometry().center() - QRect(0, 0, 472, 412).center();
        return {w_.MessageLeft(notice.dx), w_.MessageTop(notice.dy)};
    }

    TForm1& w_;
};

void TForm1::ListView1DblClick()
{
    // However the command ends, the list has the keyboard focus again.
    AtExit refocus([this] { focusList(); });
    CommandView view(*this);
    present::RunSelectedSet(view);
}

void TForm1::BitBtn1Click()
{
    AtExit refocus([this] { focusList(); });
    CommandView view(*this);
    present::RunAllSets(view);
}

void TForm1::Addtask1Click()
{
    AtExit refocus([this] { focusList(); });
    CommandView view(*this);
    present::AddSet(view);
}

void TForm1::Removetask1Click()
{
    if (SelectedIndex() < 0)
        return;
    AtExit refocus([this] { focusList(); });
    CommandView view(*this);
    present::RemoveSelectedSet(view);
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
