#pragma once
// The help window: a short user guide and the licence agreement.
#include <QDialog>
#include <memory>

namespace Ui {
class TForm5Form;
}

namespace arvento::ui {

class KeyPreview;

class TForm5 : public QDialog {
    Q_OBJECT
public:
    // Made for one opening: the guide is built afresh, and the window opens on
    // the Help page with the OK button focused.
    explicit TForm5(QWidget* parent = nullptr);
    ~TForm5() override;

private:
    void FormCreate();
    void Button1Click();
    bool FormKeyDown(int key);

    std::unique_ptr<Ui::TForm5Form> ui_;
    KeyPreview* keyPreview_ = nullptr;
};

} // namespace arvento::ui
