/*
 * Builds and runs the program's modal message boxes. Every public function goes through runBox,
 * which records what the box would show, then hands it to the test hook or builds a MessageDialog.
 * That dialog is sized and placed on the primary screen, then run modally. It holds an optional
 * icon, a plain-text label and a centred button row, and buttons, Escape, bare letter keys and the
 * close box each end it with a result.
 */
#include "ui/common/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <vector>

#include "ui/common/app_title.h"

namespace arvento::ui {

namespace {

// The tests' stand-in for the boxes; empty in the program.
MessageBoxHook& boxHook()
{
    // A function-local static, so every box reads the same hook and setMessageBoxHook replaces it
    // for all later boxes.
    static MessageBoxHook hook;
    return hook;
}

QString titleFor(DlgType type)
{
    return QString::fromStdString(present::TitleFor(type));
}

class MessageDialog : public QDialog {
public:
    MessageDialog(const QString& title, const QString& text, DlgType type, MsgButtons buttons, QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowCloseButtonHint)
        , escapeResult_(EscapeResult(buttons))
    {
        setWindowTitle(title);
        setObjectName(QStringLiteral("MessageDialog"));

        auto* outer = new QVBoxLayout(this);
        outer->setSizeConstraint(QLayout::SetFixedSize);
        outer->setContentsMargins(16, 16, 16, 12);
        outer->setSpacing(16);

        auto* body = new QHBoxLayout;
        body->setSpacing(14);
        // SP_CustomBase is used here only as a marker for no icon: it stays set for Custom, and
        // then no icon label is added and the text stands alone.
        QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
        switch (type) {
        case DlgType::Warning:
            icon = QStyle::SP_MessageBoxWarning;
            break;
        case DlgType::Error:
            icon = QStyle::SP_MessageBoxCritical;
            break;
        case DlgType::Information:
            icon = QStyle::SP_MessageBoxInformation;
            break;
        case DlgType::Confirmation:
            icon = QStyle::SP_MessageBoxQuestion;
            break;
        case DlgType::Custom:
            break;
        }
        if (icon != QStyle::SP_CustomBase) {
            auto* iconLabel = new QLabel(this);
            iconLabel->setObjectName(QStringLiteral("iconLabel"));
            const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
            iconLabel->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(size, size));
            iconLabel->setAlignment(Qt::AlignTop);
            body->addWidget(iconLabel, 0, Qt::AlignTop);
        }

        // Text wrapped at half the screen width.
        auto* textLabel = new QLabel(this);
        textLabel->setObjectName(QStringLiteral("textLabel"));
        textLabel->setTextFormat(Qt::PlainText);
        // Texts break lines with CR LF; a label wants a plain line feed.
        const QString shownText = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
        textLabel->setText(shownText);
        textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        const QScreen* screen = QGuiApplication::primaryScreen();
        const int maxWidth = screen ? screen->geometry().width() / 2 : 640;
        // The text is measured wrapped within maxWidth. With maxWidth 960, a one-line text 300
        // wide gets a 302-wide label without wrapping. A text measuring at least 956 turns
        // wrapping on and is capped at 960.
        const QRect needed
            = QFontMetrics(textLabel->font()).boundingRect(QRect(0, 0, maxWidth, 100000), Qt::TextWordWrap, shownText);
        textLabel->setWordWrap(needed.width() >= maxWidth - 4);
        textLabel->setFixedWidth(std::min(maxWidth, needed.width() + 2));
        body->addWidget(textLabel, 1);
        outer->addLayout(body);

        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addStretch(1);
        // The button whose result EnterResult picks becomes the default and takes the focus, so
        // Enter chooses it.
        const int def = present::EnterResult(buttons);
        for (const present::ButtonKind& entry : present::ButtonsShown(buttons)) {
            auto* button = new QPushButton(QString::fromLatin1(entry.caption), this);
            button->setObjectName(QStringLiteral("button_%1").arg(int(entry.result)));
            button->setMinimumWidth(75);
            const int result = entry.result;
            connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
            // Its underlined letter answers without Alt as well; never for
            // a button that answers for every later question.
            if (const char letter = present::LetterOf(entry); letter && !entry.forAll)
                letters_.push_back({QChar::fromLatin1(letter), button});
            if (result == def) {
                button->setDefault(true);
                button->setFocus();
            }
            row->addWidget(button);
        }
        row->addStretch(1);
        outer->addLayout(row);
    }

    void reject() override { done(present::kCloseBoxResult); } // the close box

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Only Escape with no modifier gives escapeResult_; other presses go on to the letter
        // check.
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            done(escapeResult_);
            return;
        }
        // With Alt the toolkit's own mnemonics answer; the letter alone (or
        // with Shift) answers here, as in the Windows message boxes.
        if ((event->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier && event->text().size() == 1) {
            // The typed character is upper-cased before matching, so Shift does not change which
            // button answers.
            const QChar letter = event->text().at(0).toUpper();
            for (const Letter& entry : letters_) {
                if (entry.letter == letter) {
                    // A repeat of a held key is swallowed, so the button is clicked once, on the
                    // first press.
                    if (!event->isAutoRepeat())
                        entry.button->click();
                    return;
                }
            }
        }
        QDialog::keyPressEvent(event);
    }

private:
    struct Letter {
        QChar letter;
        QPushButton* button;
    };
    int escapeResult_;
    std::vector<Letter> letters_;
};

int runBox(const QString& title, const QString& text, DlgType type, MsgButtons buttons, bool positioned, int x, int y)
{
    ShownMessage shown;
    shown.title = title;
    shown.text = text;
    shown.type = type;
    shown.buttons = buttons;
    shown.positioned = positioned;
    // Coordinates go through RequestedCoordinate only for MessageDlgPos; other boxes record -1,
    // which below means centred on that axis.
    shown.x = positioned ? present::RequestedCoordinate(x) : -1;
    shown.y = positioned ? present::RequestedCoordinate(y) : -1;

    // With a hook set, no widget is created; the hook's return value is the box's result.
    if (const MessageBoxHook& hook = boxHook())
        return hook(shown);

    MessageDialog box(title, text, type, buttons, QApplication::activeWindow());
    // Polishing, activating the layout and adjusting the size fix the box's size before it is
    // shown, so it can be centred.
    box.ensurePolished();
    box.layout()->activate();
    box.adjustSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    // The window manager's frame is not known before the box is shown; centring
    // is exact up to its width.
    const QSize size = box.frameGeometry().size();
    // For example, a 400x150 box on a 1920x1080 screen at the origin is centred at (760, 465).
    const int cx = area.x() + (area.width() - size.width()) / 2;
    const int cy = area.y() + (area.height() - size.height()) / 2;
    // Each axis uses its recorded coordinate when it is 0 or more and the centred one otherwise,
    // so one axis can be placed while the other stays centred.
    box.move(shown.x >= 0 ? shown.x : cx, shown.y >= 0 ? shown.y : cy);
    // exec() returns whatever the dialog was ended with: a button's result, escapeResult_ or
    // kCloseBoxResult.
    return box.exec();
}

} // namespace

int MessageDlg(const QString& text, DlgType type, MsgButtons buttons)
{
    return runBox(titleFor(type), text, type, buttons, false, -1, -1);
}

int MessageDlgPos(const QString& text, DlgType type, MsgButtons buttons, int x, int y)
{
    return runBox(titleFor(type), text, type, buttons, true, x, y);
}

void ShowMessage(const QString& text)
{
    runBox(ApplicationTitle(), text, DlgType::Custom, mbOK, false, -1, -1);
}

QString ErrorBoxText(const QString& message)
{
    // Only a non-empty message whose last character WantsFullStop accepts gets the extra full
    // stop; an empty message comes back empty.
    if (!message.isEmpty() && present::WantsFullStop(message.back().unicode()))
        return message + QLatin1Char('.');
    return message;
}

void ShowErrorBox(const QString& text)
{
    // Titled with the application title but carrying the error icon.
    runBox(ApplicationTitle(), ErrorBoxText(text), DlgType::Error, mbOK, false, -1, -1);
}

void setMessageBoxHook(MessageBoxHook hook)
{
    // An empty function restores the real boxes, because runBox tests the hook before building any
    // dialog.
    boxHook() = std::move(hook);
}

} // namespace arvento::ui
