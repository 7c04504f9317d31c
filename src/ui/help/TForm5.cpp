/*
 * Builds the help dialog once, in its constructor. The Help page is a rich-text guide made from
 * the help entries: each entry is split at CRLF into paragraphs, and heading entries are bold. The
 * licence goes into a plain memo with its CRLFs turned into LF. OK accepts the dialog; Escape,
 * seen first by a key preview, rejects it.
 */
#include "ui/help/TForm5.h"
#include "ui_TForm5.h"

#include <QKeyEvent>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

#include "present/help_text.h"
#include "ui/common/error_guard.h"
#include "ui/common/font_rule.h"
#include "ui/common/key_preview.h"

namespace arvento::ui {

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
    // FormKeyDown reports whether it handled the key; only Escape counts as handled.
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
    for (const present::HelpEntry& entry : present::kHelpEntries) {
        // Example: an entry "Title\r\nBody" gives two paragraphs, Title and Body, both bold if the
        // entry is a heading.
        const QStringList lines = QString::fromUtf8(entry.text).split(QStringLiteral("\r\n"));
        for (const QString& line : lines) {
            cursor.insertText(line, entry.heading ? bold : regular);
            cursor.insertBlock(QTextBlockFormat(), regular);
        }
    }
    // The built text counts as unmodified, so filling it is not taken for an edit.
    document->setModified(false);
    ui_->Memo1->setPlainText(
        QString::fromUtf8(present::kLicenceText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // After all the inserts, the guide is shown from its top.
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
    // Escape leaves as a cancel and OK as an accept, so the caller can tell the two apart by the
    // result.
    reject();
    return true;
}

} // namespace arvento::ui
