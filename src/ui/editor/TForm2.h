#pragma once
// The set editor: adds a set or changes the one selected in the main window.
//
// Opening: make a TForm2 owned by the main window with the request and exec()
// it; a new editor for every opening.
#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "present/editor_rules.h"
#include "sets/set_file.h"

class QLineEdit;

namespace Ui {
class TForm2Form;
}

namespace arvento::ui {

class KeyPreview;

using present::EditorMode;

// What the editor is opened on.
struct EditorRequest {
    EditorMode mode = EditorMode::Add;
    // The set of the main window's selected row and that row's caption; empty
    // when no row is selected.
    std::string setId;
    QString caption;
    SetFileLocation setFile;
    // Rebuilds the opener's list; called after a save, while the editor is still up.
    std::function<void()> rebuildList;
};

// The set's name derived from its source directory (present::SetNameFromSource
// with the platform's separator): "/data/docs/" gives "docs/", "/" gives "/".
std::string SetNameFromSource(const std::string& source);

class TForm2 : public QDialog {
    Q_OBJECT
public:
    // Fills the fields from the request's set, if any.
    TForm2(QWidget* owner, EditorRequest request);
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
    std::string boxBytes(const QObject* box, const QString& text) const;

    std::unique_ptr<Ui::TForm2Form> ui_;
    EditorRequest request_;
    // The set the editor was opened on, or none (Add mode, or a set without a name).
    std::string editedSetId_;
    KeyPreview* keyPreview_ = nullptr;
    std::map<const QObject*, Shown> shown_;
    bool activated_ = false;
    bool saving_ = false; // OK is writing and the main list is being rebuilt
};

} // namespace arvento::ui
