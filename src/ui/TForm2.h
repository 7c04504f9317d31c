#pragma once
// The set editor: adds a set or changes the one selected in the main window.
//
// Opening: set AddingSet (1 = Add, 0 = Edit), make a TForm2 owned by the main
// window and exec() it; a new editor for every opening.
#include <QDialog>
#include <map>
#include <string>

#include "ui_TForm2.h"

namespace arvento::ui {

class KeyPreview;
class TForm1;

// The set's name derived from its source directory: the last component, where
// a separator at the very end belongs to the name ("/data/docs/" gives
// "docs/", "/" gives "/", "data" gives "data").
std::string SetNameFromSource(const std::string& source);

class TForm2 : public QDialog, public Ui::TForm2Form {
    Q_OBJECT
public:
    // Fills the fields from the set selected in owner's list, if any.
    explicit TForm2(TForm1* owner);
    ~TForm2() override;

    // The handlers, public so that the window can be driven as the user would.
    void Button1Click(); // source picker, then the name derivation
    void Button2Click(); // destination picker
    void Button3Click(); // OK: writes the set, closes, rebuilds the main list
    void Button4Click(); // Cancel
    void CheckBox1Click(); // the set name from the source box

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormActivate();
    bool FormKeyDown(int key);

    // A value shown in a text box keeps its bytes: written back unchanged when
    // the user left the shown text alone (a name need not be valid text).
    struct Shown {
        std::string bytes;
        QString text;
    };
    void showBytes(QLineEdit* box, const std::string& bytes);
    void showFilterBytes(const std::string& bytes);
    std::string bytesOf(const QObject* box, const QString& text) const;

    TForm1* owner_;
    KeyPreview* keyPreview_ = nullptr;
    std::map<const QObject*, Shown> shown_;
    bool activated_ = false;
    bool saving_ = false; // OK is writing and the main list is being rebuilt
};

} // namespace arvento::ui
