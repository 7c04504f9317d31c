#pragma once
// The controls of each window, found by their object names as a user's tools
// would find them: the windows keep their forms to themselves.
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "support/gui_support.h"
#include "ui/editor/TForm2.h"
#include "ui/help/TForm5.h"
#include "ui/main/TForm1.h"
#include "ui/run/TForm4.h"
#include "ui/run/pending_list.h"

namespace arvento::test {

struct MainControls {
    explicit MainControls(const QWidget& w)
        : Image1(control<QLabel>(&w, "Image1"))
        , Image2(control<QLabel>(&w, "Image2"))
        , GroupBox1(control<QGroupBox>(&w, "GroupBox1"))
        , ListView1(control<QTreeWidget>(&w, "ListView1"))
        , Label1(control<QLabel>(&w, "Label1"))
        , StatusBar1(control<QStatusBar>(&w, "StatusBar1"))
        , BitBtn1(control<QPushButton>(&w, "BitBtn1"))
        , BitBtn3(control<QPushButton>(&w, "BitBtn3"))
        , BitBtn4(control<QPushButton>(&w, "BitBtn4"))
        , PopupMenu1(control<QMenu>(&w, "PopupMenu1"))
        , Runset1(control<QAction>(&w, "Runset1"))
        , Addtask1(control<QAction>(&w, "Addtask1"))
        , Edittask1(control<QAction>(&w, "Edittask1"))
        , Removetask1(control<QAction>(&w, "Removetask1"))
        , ExploreSourceDirectory1(control<QAction>(&w, "ExploreSourceDirectory1"))
        , ExploreDestinationDirectory1(control<QAction>(&w, "ExploreDestinationDirectory1"))
    {}
    QLabel* Image1;
    QLabel* Image2;
    QGroupBox* GroupBox1;
    QTreeWidget* ListView1;
    QLabel* Label1;
    QStatusBar* StatusBar1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn3;
    QPushButton* BitBtn4;
    QMenu* PopupMenu1;
    QAction* Runset1;
    QAction* Addtask1;
    QAction* Edittask1;
    QAction* Removetask1;
    QAction* ExploreSourceDirectory1;
    QAction* ExploreDestinationDirectory1;
};

struct EditorControls {
    explicit EditorControls(const QWidget& w)
        : Label1(control<QLabel>(&w, "Label1"))
        , Label2(control<QLabel>(&w, "Label2"))
        , Label3(control<QLabel>(&w, "Label3"))
        , Label4(control<QLabel>(&w, "Label4"))
        , Label5(control<QLabel>(&w, "Label5"))
        , Edit1(control<QLineEdit>(&w, "Edit1"))
        , Edit2(control<QLineEdit>(&w, "Edit2"))
        , Edit3(control<QLineEdit>(&w, "Edit3"))
        , Button1(control<QPushButton>(&w, "Button1"))
        , Button2(control<QPushButton>(&w, "Button2"))
        , Button3(control<QPushButton>(&w, "Button3"))
        , Button4(control<QPushButton>(&w, "Button4"))
        , ComboBox1(control<QComboBox>(&w, "ComboBox1"))
        , ComboBox2(control<QComboBox>(&w, "ComboBox2"))
    {}
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    QLineEdit *Edit1, *Edit2, *Edit3;
    QPushButton *Button1, *Button2, *Button3, *Button4;
    QComboBox *ComboBox1, *ComboBox2;
};

struct RunControls {
    explicit RunControls(const QWidget& w)
        : Label3(control<QLabel>(&w, "Label3"))
        , Label4(control<QLabel>(&w, "Label4"))
        , Label5(control<QLabel>(&w, "Label5"))
        , Label6(control<QLabel>(&w, "Label6"))
        , Label7(control<QLabel>(&w, "Label7"))
        , Label8(control<QLabel>(&w, "Label8"))
        , Label9(control<QLabel>(&w, "Label9"))
        , Label10(control<QLabel>(&w, "Label10"))
        , Label11(control<QLabel>(&w, "Label11"))
        , Label12(control<QLabel>(&w, "Label12"))
        , ListBox1(control<QListView>(&w, "ListBox1"))
        , GroupBox2(control<QGroupBox>(&w, "GroupBox2"))
        , ProgressBar1(control<QProgressBar>(&w, "ProgressBar1"))
        , ProgressBar2(control<QProgressBar>(&w, "ProgressBar2"))
        , Button1(control<QPushButton>(&w, "Button1"))
        , Button3(control<QPushButton>(&w, "Button3"))
        , Button4(control<QPushButton>(&w, "Button4"))
    {}
    QLabel *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10, *Label11, *Label12;
    QListView* ListBox1;
    QGroupBox* GroupBox2;
    QProgressBar *ProgressBar1, *ProgressBar2;
    QPushButton *Button1, *Button3, *Button4;
};

struct HelpControls {
    explicit HelpControls(const QWidget& w)
        : Button1(control<QPushButton>(&w, "Button1"))
        , PageControl1(control<QTabWidget>(&w, "PageControl1"))
        , TabSheet1(control<QWidget>(&w, "TabSheet1"))
        , TabSheet2(control<QWidget>(&w, "TabSheet2"))
        , RichEdit1(control<QTextEdit>(&w, "RichEdit1"))
        , Memo1(control<QPlainTextEdit>(&w, "Memo1"))
    {}
    QPushButton* Button1;
    QTabWidget* PageControl1;
    QWidget *TabSheet1, *TabSheet2;
    QTextEdit* RichEdit1;
    QPlainTextEdit* Memo1;
};

inline MainControls controls(const ui::TForm1& w)
{
    return MainControls(w);
}
inline EditorControls controls(const ui::TForm2& w)
{
    return EditorControls(w);
}
inline RunControls controls(const ui::TForm4& w)
{
    return RunControls(w);
}
inline HelpControls controls(const ui::TForm5& w)
{
    return HelpControls(w);
}

// The run window's pending entries, as the list shows them.
inline ui::PendingList& pendingOf(const ui::TForm4& w)
{
    return *qobject_cast<ui::PendingList*>(control<QListView>(&w, "ListBox1")->model());
}
// The run window's pending entries, as their paths' bytes.
inline std::vector<std::string> pendingEntries(const ui::TForm4& w)
{
    std::vector<std::string> out;
    for (int i = 0; i < pendingOf(w).count(); ++i)
        out.push_back(pendingOf(w).entry(i));
    return out;
}
// True once the run window's listing has finished.
inline bool listed(const QWidget* w)
{
    return w && w->property("listed").toBool();
}

// A main window that lets a test act before each row's status is worked out
// during a refresh (a failure thrown there ends the refresh as any other).
class ProbedForm1 : public ui::TForm1 {
public:
    using ui::TForm1::TForm1;
    std::function<void(const std::string& setId)> probe;

protected:
    void RowRefreshing(const std::string& setId) override
    {
        if (probe)
            probe(setId);
    }
};

} // namespace arvento::test

namespace arvento::test {

// Runs action as the run window shows each file of a pass dealt with (the
// entry still at the top), in place of any action set before; an empty one
// clears it. The window shows what the pass made known up to that file, but
// the pass itself has gone on meanwhile: to act at a known point of a pass,
// hold the pass there (support/held_file.h).
inline void onEachFile(ui::TForm4& form, std::function<void()> action)
{
    QObject::disconnect(&form, &ui::TForm4::fileDealtWith, nullptr, nullptr);
    if (action)
        QObject::connect(&form, &ui::TForm4::fileDealtWith, &form, std::move(action));
}

} // namespace arvento::test
