#pragma once
// The main window: the list of backup sets with their status icons, and the
// commands that run, add, edit, remove and explore them. The commands' rules
// are the present layer's (present/main_commands.h); this window shows what
// they ask for.
#include <windows.h>

#include <commctrl.h>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/worker.h"
#include "present/main_commands.h"
#include "sets/backup_set.h"
#include "sets/set_file.h"
#include "status/set_status.h"
#include "win32/common/await_work.h"
#include "win32/main/set_file_watch.h"

namespace arvento::win32 {

class TForm1 final : public present::MainView {
public:
    // The sets are read from and written to setFile.
    explicit TForm1(SetFileLocation setFile = {});
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Makes the window (FormCreate) and shows it; the list fills once it is up.
    void Show(int showCommand);
    HWND Handle() const { return hwnd_; }
    // Whether work stuck on a drive is still running behind a closed window:
    // the program then ends without waiting for it.
    bool WorkLeftBehind() const { return leftBehind_.anyWorking(); }

    // Rebuilds the list from the set file (the editor calls it after a save).
    void FormActivate();
    void RefreshSetList();

    // present::MainView
    int RowCount() const override;
    int SelectedRow() const override;
    void SelectRow(int row) override;
    int RowStatus(int row) const override;
    BackupSet ReadRowSet(int row) const override;
    int RecheckRow(int row, const BackupSet& set) override;
    std::optional<std::pair<bool, bool>> DirectoriesExist(const BackupSet& set) override;
    bool Closing() const override { return closing_; }
    void ShowMessage(const present::Notice& notice) override;
    bool AskYesNo(const present::Notice& notice) override;
    bool OpenRunWindow(int row, const BackupSet& set) override;
    void ShowRunOutcome(int row, const BackupSet& set) override;
    void OpenEditorForNewSet() override;
    void DropRow(int row) override;
    std::string SetFilePath() const override;
    std::string SetIdAt(int row) const override;

    // Commands of the context menu, the Delete key, the double click and the buttons.
    void ListView1DblClick(); // Run set
    void BitBtn1Click(); // Run all sets
    void Addtask1Click();
    void Edittask1Click();
    void Removetask1Click();
    void ExploreSourceDirectory1Click();
    void ExploreDestinationDirectory1Click();
    void BitBtn3Click(); // Help/License
    void BitBtn4Click(); // Exit
    void ListView1KeyDown(WORD key);

private:
    // What a row keeps beside its texts, in the list's order.
    struct Row {
        std::string setId;
        std::string date; // as the set file holds it
        int status = -1;
        std::string reason; // said by the info tip
    };

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT notify(const NMHDR& header);
    static LRESULT CALLBACK listProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR data);
    void command(int id);

    void FormCreate();
    void FormClose();
    void restorePosition();
    void layout();
    void drawPicture(const DRAWITEMSTRUCT& item);
    void showPopupMenu(POINT screen);
    void exploreKey(bool source);
    // Gives the list the keyboard focus back after a command.
    void focusList();
    // While walks run for the list: the wait cursor, the picture buttons
    // hidden, the list disabled and its box titled as calculating.
    void setBusy(bool busy);
    // The status walks of these rows' sets on a worker thread, each row's
    // icon shown as its walk ends; returns when all are shown or the window
    // closes.
    void checkRows(const std::vector<std::pair<int, BackupSet>>& rows);
    // The same with the window busy as during a refresh, the keyboard in the
    // list afterwards; nothing at all for no rows.
    void recheckRows(const std::vector<std::pair<int, BackupSet>>& rows);
    // The set file changed on the disk (a scheduled run stamped a date):
    // rows whose date changed show it and are checked again, once no
    // command or other window is in the way.
    void watchSetFile();
    void takeSetFileChange();
    void addRow(const BackupSet& set);
    void setRowStatus(int row, const SetStatusReport& report);
    void setRowLastRun(int row, const std::string& date);
    std::string rowCaption(int row) const;
    // A row's info tip: its name and status in words, then why it has it.
    std::string rowTip(int row) const;
    // Where a message goes: the frame's top-left plus the offset, or centred
    // where the run window would open.
    POINT messagePlace(const present::Notice& notice) const;

    SetFileLocation setFile_;
    platform::LeftBehind leftBehind_;
    WorkWait wait_ {leftBehind_};
    HWND hwnd_ = nullptr;
    HWND ListView1 = nullptr;
    HWND GroupBox1 = nullptr;
    HWND Label1 = nullptr;
    HWND Image1 = nullptr;
    HWND Image2 = nullptr;
    HWND StatusBar1 = nullptr;
    HWND BitBtn1 = nullptr;
    HWND BitBtn3 = nullptr;
    HWND BitBtn4 = nullptr;
    HWND tooltips_ = nullptr;
    HMENU PopupMenu1 = nullptr;
    HIMAGELIST ImageList1 = nullptr;
    std::array<HICON, 5> ImageList3 {};
    std::array<HICON, 4> buttonIcons_ {}; // BitBtn1, BitBtn3, BitBtn4, Image2
    HBITMAP banner_ = nullptr;
    HFONT font_ = nullptr;
    std::vector<Row> rows_;
    SIZE minFrame_ {};
    int label1Width_ = 109;
    int lastRunLeftOut_ = 0;
    int busy_ = 0;
    // Commands in progress (a menu open counts as one).
    int commands_ = 0;
    bool activated_ = false;
    bool refreshing_ = false;
    bool closing_ = false;
    SetFileWatch setFileWatch_;
};

} // namespace arvento::win32
