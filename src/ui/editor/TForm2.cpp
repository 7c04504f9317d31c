#include "ui/editor/TForm2.h"
#include "ui_TForm2.h"

#include <QCloseEvent>
#include <QFile>
#include <QAbstractItemView>
#include <QKeyEvent>

#include "platform/at_exit.h"
#include "platform/error.h"
#include "platform/files.h"
#include "sets/backup_set.h"
#include "sets/profile_file.h"
#include "ui/common/error_guard.h"
#include "ui/editor/folder_pickers.h"
#include "ui/common/font_rule.h"
#include "ui/common/key_preview.h"
#include "ui/common/path_text.h"

namespace arvento::ui {

namespace {

// Room between a label and the box beside it.
constexpr int kLabelGap = 4;

} // namespace

std::string SetNameFromSource(const std::string& source)
{
    return present::SetNameFromSource(source, platform::kPathSeparator);
}

TForm2::TForm2(QWidget* owner, EditorRequest request)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint)
    , ui_(std::make_unique<Ui::TForm2Form>())
    , request_(std::move(request))
    , editedSetId_(present::kNoSetId)
{
    ui_->setupUi(this);
    // A fixed dialog frame with the close button only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(342, 253);
    keyPreview_ = new KeyPreview(this, [this](QKeyEvent* event) { return FormKeyDown(event->key()); });
    connect(ui_->Button1, &QPushButton::clicked, this, Guarded(this, &TForm2::Button1Click));
    connect(ui_->Button2, &QPushButton::clicked, this, Guarded(this, &TForm2::Button2Click));
    connect(ui_->Button3, &QPushButton::clicked, this, Guarded(this, &TForm2::Button3Click));
    connect(ui_->Button4, &QPushButton::clicked, this, Guarded(this, &TForm2::Button4Click));
    Guard([this] { FormCreate(); });
}

TForm2::~TForm2() = default;

void TForm2::FormCreate()
{
    ApplyFontRule(this);
    // Labels size themselves to their text in the window's font. Where the
    // face that stands in for the asked one is wider, the box beside a label
    // starts after it instead of covering its end.
    for (QLabel* label : {ui_->Label1, ui_->Label2, ui_->Label3, ui_->Label4, ui_->Label5})
        label->adjustSize();
    const struct {
        QLabel* label;
        QWidget* box;
        bool keepRightEdge; // lined up with the boxes above and below
    } rows[]
        = {{ui_->Label1, ui_->Edit1, true}, {ui_->Label4, ui_->ComboBox1, false}, {ui_->Label3, ui_->ComboBox2, true}};
    for (const auto& row : rows) {
        const int left = row.label->geometry().right() + 1 + kLabelGap;
        if (left <= row.box->x())
            continue;
        QRect place = row.box->geometry();
        if (row.keepRightEdge)
            place.setLeft(left);
        else
            place.moveLeft(left);
        row.box->setGeometry(place);
    }

    // Enter means OK wherever the focus is; the OK button shows it.
    for (QPushButton* button : {ui_->Button1, ui_->Button2, ui_->Button4})
        button->setAutoDefault(false);
    ui_->Button3->setDefault(true);
    // The drop-down list is wide enough for the longest preset.
    ui_->ComboBox2->view()->setMinimumWidth(ui_->ComboBox2->view()->sizeHintForColumn(0)
                                            + 2 * ui_->ComboBox2->view()->frameWidth());

    ui_->ComboBox1->setCurrentIndex(0);
    ui_->ComboBox2->setCurrentIndex(-1);
    ui_->ComboBox2->clearEditText();

    const QString& caption = request_.caption;
    const present::EditorFields fields
        = present::FieldsForOpening(request_.mode, request_.setFile, request_.setId, PathBytes(caption));
    if (!request_.setId.empty()) {
        ui_->Edit1->setText(caption);
        // The caption shows the set's stored name: keep those bytes for it.
        if (ShownPath(fields.storedName) == caption)
            shown_[ui_->Edit1] = Shown {fields.storedName, caption};
        showBytes(ui_->Edit2, fields.source);
        ui_->ComboBox1->setCurrentIndex(fields.subItem);
        showBytes(ui_->Edit3, fields.destination);
    }
    if (!request_.setId.empty() || request_.mode == EditorMode::Add)
        showFilterBytes(fields.filter);
}

void TForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!activated_) {
        activated_ = true;
        Guard([this] { FormActivate(); });
    }
}

void TForm2::FormActivate()
{
    if (request_.mode == EditorMode::Add) {
        ui_->Edit1->hide();
        ui_->Label1->hide();
        setWindowTitle(QStringLiteral("Add Set"));
        ui_->Edit2->setFocus();
    } else {
        setWindowTitle(QStringLiteral("Edit Set"));
        ui_->Edit1->setFocus();
    }
    editedSetId_ = present::EditedSetIdFor(request_.setId, PathBytes(ui_->Edit1->text()));
}

void TForm2::Button1Click()
{
    if (saving_)
        return;
    std::string directory;
    if (SelectDirectory(QStringLiteral("Select source directory :"), {}, directory))
        showBytes(ui_->Edit2, directory);
    CheckBox1Click();
}

void TForm2::CheckBox1Click()
{
    showBytes(ui_->Edit1, SetNameFromSource(boxBytes(ui_->Edit2, ui_->Edit2->text())));
}

void TForm2::Button2Click()
{
    if (saving_)
        return;
    std::string directory;
    if (BrowseForDirectory(QStringLiteral("Select destination directory :"), {}, directory, false, false, true))
        showBytes(ui_->Edit3, directory);
}

void TForm2::Button3Click()
{
    if (saving_ || !present::MaySave(PathBytes(ui_->Edit1->text())))
        return;
    {
        present::EditorFields fields;
        fields.name = boxBytes(ui_->Edit1, ui_->Edit1->text());
        fields.source = boxBytes(ui_->Edit2, ui_->Edit2->text());
        fields.subItem = ui_->ComboBox1->currentIndex();
        fields.filter = boxBytes(ui_->ComboBox2, ui_->ComboBox2->currentText());
        fields.destination = boxBytes(ui_->Edit3, ui_->Edit3->text());
        ProfileFile file(request_.setFile.path());
        // The erasure and the five keys land together or not at all; a failure
        // is reported and the dialog stays open.
        present::SaveEditedSet(file, request_.mode, request_.setId, editedSetId_, fields);
    }

    // The list is rebuilt while the dialog is still up; it takes no more
    // commands meanwhile, and closes when the rebuild is over, also when it fails.
    saving_ = true;
    AtExit close([this] {
        saving_ = false;
        accept();
    });
    if (request_.rebuildList)
        request_.rebuildList();
}

void TForm2::Button4Click()
{
    if (!saving_)
        reject();
}

void TForm2::closeEvent(QCloseEvent* event)
{
    if (saving_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool TForm2::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Escape:
        Guard([this] { Button4Click(); });
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ui_->Button3->click();
        return true;
    default:
        return false;
    }
}

void TForm2::showBytes(QLineEdit* box, const std::string& bytes)
{
    const QString text = ShownPath(bytes);
    box->setText(text);
    shown_[box] = Shown {bytes, text};
}

void TForm2::showFilterBytes(const std::string& bytes)
{
    const QString text = ShownPath(bytes);
    ui_->ComboBox2->setEditText(text);
    shown_[ui_->ComboBox2] = Shown {bytes, text};
}

std::string TForm2::boxBytes(const QObject* box, const QString& text) const
{
    const auto it = shown_.find(box);
    if (it != shown_.end() && it->second.text == text)
        return it->second.bytes;
    return PathBytes(text);
}

} // namespace arvento::ui
