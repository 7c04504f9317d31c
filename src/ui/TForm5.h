#pragma once
// The help window: a short user guide and the licence agreement.
#include <QDialog>

#include "ui_TForm5.h"

namespace arvento::ui {

class KeyPreview;

class TForm5 : public QDialog, public Ui::TForm5Form {
    Q_OBJECT
public:
    // Made for one opening: the guide is built afresh, and the window opens on
    // the Help page with the OK button focused.
    explicit TForm5(QWidget* parent = nullptr);
    ~TForm5() override;

    // The entries of the guide, in order, each with whether it is a heading.
    struct HelpEntry {
        const char* text; // "\r\n" inside an entry breaks the line
        bool heading;
    };
    static const HelpEntry* HelpEntries(int* count);

private:
    void FormCreate();
    void Button1Click();
    bool FormKeyDown(int key);

    KeyPreview* keyPreview_ = nullptr;
};

} // namespace arvento::ui
