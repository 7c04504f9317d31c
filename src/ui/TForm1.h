#pragma once
// The main window: the list of backup sets with their status icons.
#include <QWidget>
#include <string>
#include <vector>

#include "ui_TForm1.h"

namespace arvento::ui {

class TForm1 : public QWidget, public Ui::TForm1Form {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Entry i is the set identifier (section name) of row i of ListView1.
    std::vector<std::string> SetIds;

    // Rebuilds the rows and SetIds from the set file (runs the refresh).
    void FormActivate();
    void RefreshSetList();

    // Index of the selected row of ListView1, -1 when none is selected.
    int SelectedIndex() const;
    // Caption ("Set name" column) of the selected row, empty when none.
    QString SelectedCaption() const;
    // The identifier of the selected row's set, empty when none.
    std::string SelectedSetId() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The program's main window while it exists (the owner of every other window).
TForm1* MainForm();

} // namespace arvento::ui
