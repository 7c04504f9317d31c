// The message boxes: button order, Enter/Escape/close-box results, titles,
// icons, placement, and the error box's full-stop rule — on the real dialogs.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include <algorithm>

#include "support/gui_support.h"
#include "ui/common/dialogs.h"

using namespace arvento::ui;
using arvento::test::OnNextModal;

namespace {

// Sorts the box's push buttons by their x position, so the list runs left to right as the buttons
// stand on screen, whatever order they were created in.
QList<QPushButton*> buttonsInOrder(QWidget* box)
{
    QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    return buttons;
}

// Takes the button texts in the given order; any '&' mnemonic marker stays in the caption, as the
// expected lists below show.
QStringList captions(const QList<QPushButton*>& buttons)
{
    QStringList out;
    for (auto* b : buttons)
        out << b->text();
    return out;
}

// The three ways answerBy can end a box: the Return key, the Escape key, or closing the window
// without any button.
enum class How { Enter, Escape, CloseBox };

// Arms OnNextModal with the chosen action, then opens a Confirmation box with the given buttons;
// the action runs on the box once it is up, and MessageDlg's result is returned.
int answerBy(How how, MsgButtons buttons)
{
    OnNextModal([how](QWidget* box) {
        switch (how) {
        case How::Enter:
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case How::Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case How::CloseBox:
            // Closing the window directly stands for the title-bar close box; no button is
            // pressed.
            box->close();
            break;
        }
    });
    return MessageDlg(QStringLiteral("Question"), DlgType::Confirmation, buttons);
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    // Real boxes here (no GuiEnvironment, so no hook): answers are given by keys.

    void buttonsStandInFixedOrder()
    {
        // Filled from inside the box while it is open, so it is captured by reference and read
        // only after MessageDlg returns.
        QStringList seen;
        OnNextModal([&](QWidget* box) {
            seen = captions(buttonsInOrder(box));
            QTest::keyClick(box, Qt::Key_Escape);
        });
        // The flags are given in a scrambled order: the captions checked below show that the box
        // lays its buttons out in a fixed order that does not follow the flags.
        const int result = MessageDlg(QStringLiteral("File x\r\nin destination is newer"), DlgType::Warning,
                                      mbYesToAll | mbNoToAll | mbNo | mbYes);
        QCOMPARE(seen, (QStringList {"&Yes", "&No", "N&o to All", "Yes to &All"}));
        // Escape on this four-button prompt, which has no Cancel, answers No; the "prompt" row of
        // enterEscapeAndCloseBox_data expects the same.
        QCOMPARE(result, int(mrNo));
    }

    void underlinedLettersAnswerWithoutAlt_data()
    {
        QTest::addColumn<uint>("buttons");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("result"); // mrNone: the box stays open
        // The four buttons of the newer-file prompt, used by the "prompt" rows.
        const uint prompt = mbYes | mbNo | mbNoToAll | mbYesToAll;
        QTest::newRow("y") << uint(mbYes | mbNo) << int(Qt::Key_Y) << int(Qt::NoModifier) << int(mrYes);
        QTest::newRow("n") << uint(mbYes | mbNo) << int(Qt::Key_N) << int(Qt::NoModifier) << int(mrNo);
        // Shift together with an underlined letter still answers, while Ctrl (the next row) does
        // not.
        QTest::newRow("Shift+N") << uint(mbYes | mbNo) << int(Qt::Key_N) << int(Qt::ShiftModifier) << int(mrNo);
        QTest::newRow("Ctrl+Y") << uint(mbYes | mbNo) << int(Qt::Key_Y) << int(Qt::ControlModifier) << int(mrNone);
        QTest::newRow("prompt y") << prompt << int(Qt::Key_Y) << int(Qt::NoModifier) << int(mrYes);
        QTest::newRow("prompt n") << prompt << int(Qt::Key_N) << int(Qt::NoModifier) << int(mrNo);
        // The answers for every later file need Alt (the toolkit's mnemonics,
        // which the offscreen platform does not deliver).
        QTest::newRow("prompt o") << prompt << int(Qt::Key_O) << int(Qt::NoModifier) << int(mrNone);
        QTest::newRow("prompt a") << prompt << int(Qt::Key_A) << int(Qt::NoModifier) << int(mrNone);
        // "OK" has no underlined letter, as its caption stands: O answers nothing.
        QTest::newRow("OK o") << uint(mbOK) << int(Qt::Key_O) << int(Qt::NoModifier) << int(mrNone);
        // A letter that is underlined on no button answers nothing.
        QTest::newRow("x") << uint(mbYes | mbNo) << int(Qt::Key_X) << int(Qt::NoModifier) << int(mrNone);
    }
    void underlinedLettersAnswerWithoutAlt()
    {
        QFETCH(uint, buttons);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, result);
        bool stayed = false;
        OnNextModal([&](QWidget* box) {
            // The key goes to the focused widget, which is where a real key press would arrive;
            // the box itself is the fallback when nothing has focus.
            QWidget* target = box->focusWidget() ? box->focusWidget() : box;
            const auto mods = Qt::KeyboardModifiers(modifiers);
            QTest::keyClick(target, Qt::Key(key), mods);
            // Checked straight after the key: a box still shown means the key gave no answer, and
            // the test closes it so MessageDlg can return.
            stayed = box->isVisible();
            if (stayed)
                box->close();
        });
        const int answer = MessageDlg(QStringLiteral("Question"), DlgType::Warning, buttons);
        if (result == mrNone) {
            QVERIFY(stayed);
            // Closing the box yields mrCancel, the same as the closeBox column of
            // enterEscapeAndCloseBox_data.
            QCOMPARE(answer, int(mrCancel)); // closed by the test
        } else {
            QCOMPARE(answer, result);
        }
    }

    void enterEscapeAndCloseBox_data()
    {
        QTest::addColumn<uint>("buttons");
        QTest::addColumn<int>("enter");
        QTest::addColumn<int>("escape");
        QTest::addColumn<int>("closeBox");
        // With OK alone, Escape also answers OK; the close box gives mrCancel in every row, even
        // where no Cancel button exists.
        QTest::newRow("OK") << uint(mbOK) << int(mrOk) << int(mrOk) << int(mrCancel);
        QTest::newRow("Yes No") << uint(mbYes | mbNo) << int(mrYes) << int(mrNo) << int(mrCancel);
        QTest::newRow("OK Cancel") << uint(mbOK | mbCancel) << int(mrOk) << int(mrCancel) << int(mrCancel);
        // When a Cancel button is present, Escape goes to it; without one (the "prompt" row),
        // Escape falls to No.
        QTest::newRow("Yes No Cancel") << uint(mbYes | mbNo | mbCancel) << int(mrYes) << int(mrCancel) << int(mrCancel);
        QTest::newRow("prompt") << uint(mbYes | mbNo | mbNoToAll | mbYesToAll) << int(mrYes) << int(mrNo)
                                << int(mrCancel);
    }
    void enterEscapeAndCloseBox()
    {
        QFETCH(uint, buttons);
        QFETCH(int, enter);
        QFETCH(int, escape);
        QFETCH(int, closeBox);
        // Each call opens and answers a fresh box, so the three results do not affect one another.
        QCOMPARE(answerBy(How::Enter, buttons), enter);
        QCOMPARE(answerBy(How::Escape, buttons), escape);
        QCOMPARE(answerBy(How::CloseBox, buttons), closeBox);
    }

    void titlesAndIcons()
    {
        struct Case {
            DlgType type;
            const char* title;
            bool icon;
        } cases[] = {{DlgType::Warning, "Warning", true},
                     {DlgType::Error, "Error", true},
                     {DlgType::Information, "Information", true},
                     {DlgType::Confirmation, "Confirmation", true}};
        for (const Case& c : cases) {
            QString title;
            bool hasIcon = false;
            OnNextModal([&](QWidget* box) {
                title = box->windowTitle();
                // Whether a box has an icon is judged by the presence of a child QLabel named
                // "iconLabel".
                hasIcon = box->findChild<QLabel*>(QStringLiteral("iconLabel")) != nullptr;
                QTest::keyClick(box, Qt::Key_Return);
            });
            MessageDlg(QStringLiteral("x"), c.type, mbOK);
            QCOMPARE(title, QString::fromLatin1(c.title));
            QCOMPARE(hasIcon, c.icon);
        }

        QString title;
        // Starts as true so that the !hasIcon check can only pass if the box was really inspected
        // and had no icon label.
        bool hasIcon = true;
        QStringList buttons;
        OnNextModal([&](QWidget* box) {
            title = box->windowTitle();
            hasIcon = box->findChild<QLabel*>(QStringLiteral("iconLabel")) != nullptr;
            buttons = captions(buttonsInOrder(box));
            QTest::keyClick(box, Qt::Key_Escape);
        });
        // ShowMessage takes no type or buttons: its box carries the program title, no icon and a
        // single OK.
        ShowMessage(QStringLiteral("I can't create directory :"));
        QCOMPARE(title, QStringLiteral("Arvento 2.3"));
        QVERIFY(!hasIcon);
        QCOMPARE(buttons, QStringList {"OK"});
    }

    void errorBoxCarriesTitleIconAndFullStop()
    {
        QString title, text;
        bool hasIcon = false;
        OnNextModal([&](QWidget* box) {
            title = box->windowTitle();
            // The shown text is read from the child label named "textLabel", which is where the
            // full stop appears.
            text = box->findChild<QLabel*>(QStringLiteral("textLabel"))->text();
            hasIcon = box->findChild<QLabel*>(QStringLiteral("iconLabel")) != nullptr;
            QTest::keyClick(box, Qt::Key_Return);
        });
        // The message has no final full stop; the box adds one, while the title and icon follow
        // the checks below.
        ShowErrorBox(QStringLiteral("Unable to write to /x/arvento.ini"));
        QCOMPARE(title, QStringLiteral("Arvento 2.3"));
        QCOMPARE(text, QStringLiteral("Unable to write to /x/arvento.ini."));
        QVERIFY(hasIcon);
    }

    // The rows imply the rule: a full stop is added only when the last character sorts after '.'
    // (0x2E); '!' (0x21) and '-' (0x2D) sort before it and stay as they are, '/' (0x2F), digits
    // and letters gain a stop, "." itself is left alone, and an empty message stays empty.
    void fullStopRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Disk full"
                                << "Disk full.";
        QTest::newRow("already a stop") << "Done."
                                        << "Done.";
        QTest::newRow("exclamation sorts before") << "Process aborted !"
                                                  << "Process aborted !";
        QTest::newRow("hyphen sorts before") << "a-"
                                             << "a-";
        QTest::newRow("slash sorts after") << "/tmp/"
                                           << "/tmp/.";
        QTest::newRow("digit") << "code 5"
                               << "code 5.";
        QTest::newRow("empty") << ""
                               << "";
    }
    void fullStopRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        // ErrorBoxText is checked on its own, with no box shown.
        QCOMPARE(ErrorBoxText(message), shown);
    }

    void placementAtOffsetOrCentred()
    {
        // The centring checks below are computed against the primary screen's full geometry.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QPoint at;
        QSize size;
        OnNextModal([&](QWidget* box) {
            at = box->frameGeometry().topLeft();
            size = box->frameGeometry().size();
            QTest::keyClick(box, Qt::Key_Return);
        });
        // With both coordinates non-negative, the frame's top-left corner lands exactly on them.
        MessageDlgPos(QStringLiteral("Set is current!"), DlgType::Information, mbOK, 280, 230);
        QCOMPARE(at, QPoint(280, 230));

        // A negative coordinate centres that axis only.
        OnNextModal([&](QWidget* box) {
            at = box->frameGeometry().topLeft();
            size = box->frameGeometry().size();
            QTest::keyClick(box, Qt::Key_Return);
        });
        // Only x is negative here, so x is centred while y stays at 250.
        MessageDlgPos(QStringLiteral("Please select"), DlgType::Information, mbOK, -8, 250);
        // Centred up to the frame, which is only known once the box is shown.
        constexpr int frameSlack = 8;
        QCOMPARE(at.y(), 250);
        // The centred x is screen.x() + (screen width - frame width) / 2; on an 800-pixel-wide
        // screen with a 300-pixel-wide frame that gives 250, and the check allows frameSlack
        // pixels either way.
        QVERIFY(qAbs(at.x() - (screen.x() + (screen.width() - size.width()) / 2)) <= frameSlack);

        // Without an offset: centred on the screen.
        OnNextModal([&](QWidget* box) {
            at = box->frameGeometry().topLeft();
            size = box->frameGeometry().size();
            QTest::keyClick(box, Qt::Key_Return);
        });
        MessageDlg(QStringLiteral("centred"), DlgType::Information, mbOK);
        QVERIFY(qAbs(at.x() - (screen.x() + (screen.width() - size.width()) / 2)) <= frameSlack);
        QVERIFY(qAbs(at.y() - (screen.y() + (screen.height() - size.height()) / 2)) <= frameSlack);
    }

    void longTextWrapsAtHalfTheScreen()
    {
        // The text label may be at most half the primary screen's width.
        const int half = QGuiApplication::primaryScreen()->geometry().width() / 2;
        int width = 0;
        OnNextModal([&](QWidget* box) {
            width = box->findChild<QLabel*>(QStringLiteral("textLabel"))->width();
            QTest::keyClick(box, Qt::Key_Return);
        });
        // Twenty repeats of 60 'w' characters and a space make 1220 characters, far more than half
        // a screen on one line, so the label has to wrap.
        MessageDlg(QString(60, QChar('w')).append(' ').repeated(20), DlgType::Information, mbOK);
        // A zero width would mean the hook never ran or the label was never laid out.
        QVERIFY(width > 0);
        QVERIFY(width <= half);
    }

    void hookAnswersWithoutShowing()
    {
        using namespace arvento::test;
        // While env is in scope, the message functions take queued answers and record each message
        // instead of showing a box.
        GuiEnvironment env; // sets the tests' hook
        // Queued answers are used in order: the first call gets mrYes and the second gets
        // mrNoToAll.
        setNextAnswer(mrYes);
        setNextAnswer(mrNoToAll);
        QCOMPARE(MessageDlgPos(QStringLiteral("Are you sure ?"), DlgType::Information, mbYes | mbNo, 10, 20),
                 int(mrYes));
        QCOMPARE(MessageDlg(QStringLiteral("second"), DlgType::Warning, mbYes | mbNo | mbNoToAll | mbYesToAll),
                 int(mrNoToAll));
        // Both queued answers have been used up, one per call.
        QCOMPARE(pendingAnswers(), 0);
        QCOMPARE(int(shownMessages().size()), 2);
        const ShownMessage& first = shownMessages().front();
        QCOMPARE(first.title, QStringLiteral("Information"));
        QCOMPARE(first.text, QStringLiteral("Are you sure ?"));
        // MessageDlgPos records that it was positioned and the x and y it was given; the second,
        // unpositioned call is checked only for its title.
        QVERIFY(first.positioned);
        QCOMPARE(first.x, 10);
        QCOMPARE(first.y, 20);
        QCOMPARE(shownMessages().back().title, QStringLiteral("Warning"));
    }
};

QTEST_MAIN(TestDialogs)
#include "dialogs_test.moc"
