#include "ui/help/TForm5.h"
#include "ui_TForm5.h"

#include <QKeyEvent>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

#include "ui/common/error_guard.h"
#include "ui/common/font_rule.h"
#include "ui/common/key_preview.h"

namespace arvento::ui {

namespace {

// An entry of the guide: "\r\n" inside it breaks the line.
struct HelpEntry {
    const char* text;
    bool heading;
};

// The wording is shown letter for letter (the double full stop included).
const HelpEntry kHelpEntries[] = {
    {"Arvento is the easiest, most convenient and user friendly software application that can easily and "
     "quickly backup your files for safe keeping..\r\n",
     false},
    {"How to create a set:", true},
    {"1. Left click on any empty row.\r\n"
     "2. Select 'Add Set' from options menu.\r\n"
     "\r\n"
     "or\r\n"
     "\r\n"
     "1. Double click on any blank set on listbox.\r\n",
     false},
    {"How to run a set:", true},
    {"1. Double click on a set. This will bring up the run backup window.\r\n"
     "\r\n"
     "or\r\n"
     "\r\n"
     "1. Click on 'Backup all Sets icon', to backup all sets.\r\n",
     false},
    {"Folder Icon Colors:", true},
    {"Grey = Set created but has not been run.", false},
    {"Blue = Source or Backup Directory is not found.", false},
    {"Red = Set is not current. Files in Source Directory have changed or have been added.", false},
    {"Yellow = Set is current. All files in both Source and Backup Directories are the same.\r\n", false},
    {"Keeping your data safe is crucial. Backup copies of your work is a must. Don't lose your work again "
     "and back it up with Arvento.\r\n"
     "\r\n"
     "Arvento has an easy to use interface that makes it easy for just about everyone to navigate. Have "
     "peace of mind in knowing that your work is backed up.",
     false},
};

} // namespace

TForm5::TForm5(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
    , ui_(std::make_unique<Ui::TForm5Form>())
{
    ui_->setupUi(this);
    // A fixed dialog frame with the close button only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(385, 384);
    keyPreview_ = new KeyPreview(this, [this](QKeyEvent* event) { return FormKeyDown(event->key()); });
    connect(ui_->Button1, &QPushButton::clicked, this, Guarded(this, &TForm5::Button1Click));
    FormCreate();
}

TForm5::~TForm5() = default;

void TForm5::FormCreate()
{
    ApplyFontRule(this);

    // Each entry goes on at the end of the text and ends its line; a line
    // break inside an entry starts a new paragraph. Only the headings are bold.
    QTextDocument* document = ui_->RichEdit1->document();
    document->clear();
    QTextCursor cursor(document);
    QTextCharFormat regular;
    regular.setFontWeight(QFont::Normal);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (const HelpEntry& entry : kHelpEntries) {
        const QStringList lines = QString::fromUtf8(entry.text).split(QStringLiteral("\r\n"));
        for (const QString& line : lines) {
            cursor.insertText(line, entry.heading ? bold : regular);
            cursor.insertBlock(QTextBlockFormat(), regular);
        }
    }
    document->setModified(false);
    ui_->RichEdit1->moveCursor(QTextCursor::Start);

    ui_->PageControl1->setCurrentWidget(ui_->TabSheet1);
    ui_->Button1->setFocus();
}

void TForm5::Button1Click()
{
    accept();
}

bool TForm5::FormKeyDown(int key)
{
    if (key != Qt::Key_Escape)
        return false;
    reject();
    return true;
}

} // namespace arvento::ui
