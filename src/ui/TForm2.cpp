#include "ui/TForm2.h"

#include <QCloseEvent>
#include <QFile>
#include <QAbstractItemView>
#include <QKeyEvent>

#include "platform/error.h"
#include "sets/live_guid.h"
#include "sets/profile_file.h"
#include "sets/set_file.h"
#include "ui/TForm1.h"
#include "ui/editor_values.h"
#include "ui/error_guard.h"
#include "ui/folder_pickers.h"
#include "ui/font_rule.h"
#include "ui/key_preview.h"

namespace arvento::ui {

namespace {

QString shownText(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string typedBytes(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

// Room between a label and the box beside it.
constexpr int kLabelGap = 4;

} // namespace

std::string SetNameFromSource(const std::string& source)
{
    if (source.size() < 2)
        return source;
    // The last separator before the final character; a final one is part of the name.
    const std::size_t at = source.find_last_of('/', source.size() - 2);
    return at == std::string::npos ? source : source.substr(at + 1);
}

TForm2::TForm2(TForm1* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint)
    , owner_(owner)
{
    setupUi(this);
    // A fixed dialog frame with the close button only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(342, 253);
    keyPreview_ = new KeyPreview(this, [this](QKeyEvent* event) { return FormKeyDown(event->key()); });
    connect(Button1, &QPushButton::clicked, this, Guarded(this, &TForm2::Button1Click));
    connect(Button2, &QPushButton::clicked, this, Guarded(this, &TForm2::Button2Click));
    connect(Button3, &QPushButton::clicked, this, Guarded(this, &TForm2::Button3Click));
    connect(Button4, &QPushButton::clicked, this, Guarded(this, &TForm2::Button4Click));
    Guard([this] { FormCreate(); });
}

TForm2::~TForm2() = default;

void TForm2::FormCreate()
{
    ApplyFontRule(this);
    // Labels size themselves to their text in the window's font. Where the
    // face that stands in for the asked one is wider, the box beside a label
    // starts after it instead of covering its end.
    for (QLabel* label : {Label1, Label2, Label3, Label4, Label5})
        label->adjustSize();
    const struct {
        QLabel* label;
        QWidget* box;
        bool keepRightEdge; // lined up with the boxes above and below
    } rows[] = {{Label1, Edit1, true}, {Label4, ComboBox1, false}, {Label3, ComboBox2, true}};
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
    for (QPushButton* button : {Button1, Button2, Button4})
        button->setAutoDefault(false);
    Button3->setDefault(true);
    // The drop-down list is wide enough for the longest preset.
    ComboBox2->view()->setMinimumWidth(ComboBox2->view()->sizeHintForColumn(0) +
                                       2 * ComboBox2->view()->frameWidth());

    ComboBox1->setCurrentIndex(0);
    ComboBox2->setCurrentIndex(-1);
    ComboBox2->clearEditText();

    if (owner_ && owner_->SelectedIndex() >= 0) {
        const QString caption = owner_->SelectedCaption();
        const std::string id = owner_->SelectedSetId();
        Edit1->setText(caption);
        ProfileFile file(setFilePath());
        // The caption shows the set's stored name: keep those bytes for it.
        const std::string name = file.ReadString(id, "setname", "");
        if (shownText(name) == caption)
            shown_[Edit1] = Shown {name, caption};
        showBytes(Edit2, file.ReadString(id, "source", ""));
        if (file.ReadString(id, "sub", "") == "yes")
            ComboBox1->setCurrentIndex(0);
        if (file.ReadString(id, "sub", "") == "no")
            ComboBox1->setCurrentIndex(1);
        if (file.ValueExists(id, "filter"))
            showFilterBytes(file.ReadString(id, "filter", ""));
        showBytes(Edit3, file.ReadString(id, "destination", ""));
    }
    if (AddingSet == 1)
        ComboBox2->setEditText(QStringLiteral("*.*"));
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
    if (AddingSet == 1) {
        Edit1->hide();
        Label1->hide();
        setWindowTitle(QStringLiteral("Add Set"));
        Edit2->setFocus();
    } else {
        setWindowTitle(QStringLiteral("Edit Set"));
        Edit1->setFocus();
    }
    EditedSetId = (!Edit1->text().isEmpty() && owner_) ? owner_->SelectedSetId() : std::string(kNoSetId);
}

void TForm2::Button1Click()
{
    if (saving_)
        return;
    std::string directory;
    if (SelectDirectory(QStringLiteral("Select source directory :"), {}, directory))
        showBytes(Edit2, directory);
    CheckBox1Click();
}

void TForm2::CheckBox1Click()
{
    showBytes(Edit1, SetNameFromSource(bytesOf(Edit2, Edit2->text())));
}

void TForm2::Button2Click()
{
    if (saving_)
        return;
    std::string directory;
    if (BrowseForDirectory(QStringLiteral("Select destination directory :"), {}, directory, false, false, true))
        showBytes(Edit3, directory);
}

void TForm2::Button3Click()
{
    if (saving_ || Edit1->text().isEmpty())
        return;
    {
        ProfileFile file(setFilePath());
        // The section is settled before anything changes, so a failure here
        // leaves the set file as it was.
        std::string section;
        if (AddingSet == 1) {
            section = NewSetId();
        } else {
            const int row = owner_ ? owner_->SelectedIndex() : -1;
            if (row < 0 || row >= static_cast<int>(owner_->SetIds.size()))
                throw Error("List index out of bounds (" + std::to_string(row) + ")");
            section = owner_->SetIds[static_cast<std::size_t>(row)];
        }
        if (EditedSetId != kNoSetId && file.SectionExists(EditedSetId))
            file.EraseSection(EditedSetId);
        file.WriteString(section, "setname", bytesOf(Edit1, Edit1->text()));
        file.WriteString(section, "source", bytesOf(Edit2, Edit2->text()));
        file.WriteString(section, "sub", typedBytes(ComboBox1->currentText()));
        file.WriteString(section, "filter", bytesOf(ComboBox2, ComboBox2->currentText()));
        file.WriteString(section, "destination", bytesOf(Edit3, Edit3->text()));
        // The erasure and the five keys land together or not at all; a failure
        // is reported and the dialog stays open.
        file.flush();
    }

    // The list is rebuilt while the dialog is still up; it takes no more
    // commands meanwhile, and closes when the rebuild is over, also when it fails.
    saving_ = true;
    try {
        if (owner_)
            owner_->FormActivate();
    } catch (...) {
        saving_ = false;
        accept();
        throw;
    }
    saving_ = false;
    accept();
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
        Button3->click();
        return true;
    default:
        return false;
    }
}

void TForm2::showBytes(QLineEdit* box, const std::string& bytes)
{
    const QString text = shownText(bytes);
    box->setText(text);
    shown_[box] = Shown {bytes, text};
}

void TForm2::showFilterBytes(const std::string& bytes)
{
    const QString text = shownText(bytes);
    ComboBox2->setEditText(text);
    shown_[ComboBox2] = Shown {bytes, text};
}

std::string TForm2::bytesOf(const QObject* box, const QString& text) const
{
    const auto it = shown_.find(box);
    if (it != shown_.end() && it->second.text == text)
        return it->second.bytes;
    return typedBytes(text);
}

} // namespace arvento::ui
