#pragma once
// The main window: the list of backup sets with their status icons, and the
// commands that run, add, edit, remove and explore them.
#include <QIcon>
#include <QTimer>
#include <QPoint>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/worker.h"
#include "sets/backup_set.h"
#include "sets/set_file.h"
#include "status/set_status.h"
#include "ui/common/await_work.h"

class QFileSystemWatcher;
class QLabel;
class QMenu;

namespace Ui {
class TForm1Form;
}

namespace arvento::ui {

class Anchors;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // The sets are read from and written to setFile.
    explicit TForm1(SetFileLocation setFile = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // Rebuilds the list from the set file (the editor calls it after a save).
    void FormActivate();
    void RefreshSetList();
    bool Refreshing() const { return refreshing_; }
    // Whether work stuck on a drive is still running behind a closed window:
    // the program then ends without waiting for it.
    bool WorkLeftBehind() const { return leftBehind_.anyWorking(); }

    // Index of the selected row of ListView1, -1 when none is selected.
    int SelectedIndex() const;
    // Caption ("Set name" column) of the selected row, empty when none.
    QString SelectedCaption() const;
    // The identifier (section name) of a row's set, empty when there is no such row.
    std::string SetIdAt(int row) const;
    std::string SelectedSetId() const { return SetIdAt(SelectedIndex()); }
    void SelectRow(int row);
    // The identifier of the list's current row (the one the keyboard is on),
    // empty when there is none.
    std::string CurrentSetId() const;

    // A row's set status (its icon index) and its "Last run" text.
    int RowImageIndex(int row) const;
    void SetRowImageIndex(int row, int imageIndex);
    void SetRowLastRun(int row, const std::string& text);
    // A row's status worked out just now: its icon, and why it has it as the
    // tooltip and accessible description of every column.
    void SetRowStatus(int row, const SetStatusReport& report);

    // Commands of the context menu, the Delete key, the double click and the buttons.
    void ListView1DblClick(); // Run set
    void BitBtn1Click(); // Run all sets
    void Addtask1Click();
    void Edittask1Click();
    void BitBtn3Click(); // Help/License
    void ListView1KeyDown(int key, Qt::KeyboardModifiers shift);
    void Removetask1Click();
    void ExploreSourceDirectory1Click();
    void ExploreDestinationDirectory1Click();
    void BitBtn4Click();

    // Where a message of the main window's commands goes: the window's frame
    // top-left plus the offset.
    int MessageLeft(int dx) const;
    int MessageTop(int dy) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Called before each row is read from the set file during a refresh; a
    // failure that escapes it ends the refresh as any other would.
    virtual void RowRefreshing(const std::string& setId);

private:
    // The window as the command rules see it (present/main_commands.h).
    class CommandView;
    friend class CommandView;

    void FormCreate();
    void FormClose();
    void restorePosition();
    void showPopupMenu(const QPoint& viewportPos);
    void exploreKey(const char* key);
    // Gives the list the keyboard focus back, after a modal window or a status
    // walk: its current row on the set setId when that set is still listed
    // (otherwise where it is), the selection left exactly as it is.
    void focusList(const std::string& setId = {});
    // The row's set as the commands read it, afresh from the set file; a
    // missing date reads as missingDate.
    BackupSet readSet(int row, const std::string& missingDate = "") const;
    // After a run window in which Start was pressed: the stored date, and the
    // status the backup now has, with how many files the run left out.
    void showRunOutcome(int row, BackupSet set);
    // Works the row's status out afresh with the status walk, the window
    // busy as during a refresh, and shows it on the row; the keyboard focus
    // is in the list afterwards. Returns the row's status (as it was, when
    // the window closed meanwhile).
    int recheckRow(int row, const BackupSet& set);
    // The same for several rows at once; nothing at all for none.
    void recheckRows(const std::vector<std::pair<int, BackupSet>>& rows);
    // The status walks of these rows' sets on a worker thread, each row's
    // icon shown as its walk ends; returns when all are shown or the window
    // closes.
    void checkRows(const std::vector<std::pair<int, BackupSet>>& rows);
    // While walks run for the list: the wait cursor, the picture buttons
    // hidden, the list disabled and its box titled as calculating.
    void setBusy(bool busy);
    // The set file changed on the disk (a scheduled run stamped a date):
    // rows whose date changed show it and are checked again, once no
    // command or other window is in the way.
    void watchSetFile();
    void keepWatching();
    void takeSetFileChange();
    // Whether both directories exist, looked at on a worker thread; none
    // when the window closed meanwhile.
    std::optional<std::pair<bool, bool>> directoriesExist(const BackupSet& set);

    std::unique_ptr<Ui::TForm1Form> ui_;
    SetFileLocation setFile_;
    // Walks stuck on a drive that a closed window left running.
    platform::LeftBehind leftBehind_;
    // Where the commands wait for their walks.
    WorkWait wait_ {leftBehind_};
    QMenu* PopupMenu1 = nullptr;
    // Status icons by set status (grey, blue, red, yellow) and the menu pictures.
    std::array<QIcon, 4> ImageList1;
    std::array<QIcon, 5> ImageList3;
    QLabel* StatusPanel = nullptr;
    Anchors* formAnchors_ = nullptr;
    Anchors* groupAnchors_ = nullptr;
    // How many files the last run window left out: its row says so, until
    // the next status check of the set.
    int lastRunLeftOut_ = 0;
    QFileSystemWatcher* setFileWatch_ = nullptr;
    QString watchedPath_;
    QTimer* setFileChanged_ = nullptr;
    int busy_ = 0;
    bool activated_ = false;
    bool refreshing_ = false;
    bool closing_ = false;
    QPoint normalPos_;
};

// The nine-line messages of Run set for a missing source or destination directory.
QString SourceNotFoundMessage();
QString DestinationNotFoundMessage();

} // namespace arvento::ui
