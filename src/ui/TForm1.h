#pragma once
// The main window: the list of backup sets with their status icons.
#include <QIcon>
#include <QMenu>
#include <QPoint>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ui_TForm1.h"

class QLabel;

namespace arvento::ui {

class Anchors;

class TForm1 : public QWidget, public Ui::TForm1Form {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Entry i is the set identifier (section name) of row i of ListView1.
    std::vector<std::string> SetIds;

    QMenu* PopupMenu1 = nullptr;
    // Status icons by set status (grey, blue, red, yellow) and the menu pictures.
    std::array<QIcon, 4> ImageList1;
    std::array<QIcon, 5> ImageList3;
    QLabel* StatusPanel = nullptr;

    // Empties SetIds and rebuilds the list from the set file.
    void FormActivate();
    void RefreshSetList();
    bool Refreshing() const { return refreshing_; }
    // Called before each row's status is worked out; lets tests make a refresh
    // fail part-way. Empty in the program.
    std::function<void(const std::string& setId)> RefreshRowProbe;

    // Index of the selected row of ListView1, -1 when none is selected.
    int SelectedIndex() const;
    // Caption ("Set name" column) of the selected row, empty when none.
    QString SelectedCaption() const;
    // The identifier of the selected row's set, empty when none.
    std::string SelectedSetId() const;
    void SelectRow(int row);

    // A row's set status (its icon index) and its "Last run" text.
    int RowImageIndex(int row) const;
    void SetRowImageIndex(int row, int imageIndex);
    void SetRowLastRun(int row, const std::string& text);

    // Commands of the context menu, the Delete key, the double click and the buttons.
    void ListView1DblClick(); // Run set
    void BitBtn1Click();      // Run all sets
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

private:
    void FormCreate();
    void FormClose();
    void restorePosition();
    void showPopupMenu(const QPoint& viewportPos);
    void exploreKey(const char* key);
    // Loads the four current values from the row's set.
    void loadCurrentValues(int row);
    // After a run window in which Start was pressed: the stored date, and the
    // status the backup now has.
    void showRunOutcome(int row);

    Anchors* formAnchors_ = nullptr;
    Anchors* groupAnchors_ = nullptr;
    bool activated_ = false;
    bool refreshing_ = false;
    bool closing_ = false;
    QPoint normalPos_;
};

// The nine-line messages of Run set for a missing source or destination directory.
QString SourceNotFoundMessage();
QString DestinationNotFoundMessage();

// The program's main window while it exists (the owner of every other window).
TForm1* MainForm();

} // namespace arvento::ui
