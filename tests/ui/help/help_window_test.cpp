// The help window: its guide, its licence page and how it closes.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

#include "support/window_controls.h"
#include "ui/help/TForm5.h"

using arvento::test::controls;
using arvento::ui::TForm5;

namespace {

// The guide as the user reads it, one paragraph a line.
const char* const kGuide[] = {
    "Arvento is the easiest, most convenient and user friendly software application that can easily and quickly "
    "backup your files for safe keeping..",
    "",
    "How to create a set:",
    "1. Left click on any empty row.",
    "2. Select 'Add Set' from options menu.",
    "",
    "or",
    "",
    "1. Double click on any blank set on listbox.",
    "",
    "How to run a set:",
    "1. Double click on a set. This will bring up the run backup window.",
    "",
    "or",
    "",
    "1. Click on 'Backup all Sets icon', to backup all sets.",
    "",
    "Folder Icon Colors:",
    "Grey = Set created but has not been run.",
    "Blue = Source or Backup Directory is not found.",
    "Red = Set is not current. Files in Source Directory have changed or have been added.",
    "Yellow = Set is current. All files in both Source and Backup Directories are the same.",
    "",
    "Keeping your data safe is crucial. Backup copies of your work is a must. Don't lose your work again and back "
    "it up with Arvento.",
    "",
    "Arvento has an easy to use interface that makes it easy for just about everyone to navigate. Have peace of "
    "mind in knowing that your work is backed up.",
    "", // the last entry ends its line too
};

// Every maximal run of bold text in the document, in order.
QStringList boldRuns(QTextDocument* document)
{
    // Consecutive bold fragments are joined into one run. A run ends at a non-bold fragment and at
    // the end of each paragraph, so no run spans two paragraphs.
    QStringList runs;
    QString run;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Any weight above Normal counts as bold.
            if (fragment.charFormat().fontWeight() > QFont::Normal) {
                run += fragment.text();
            } else if (!run.isEmpty()) {
                runs << run;
                run.clear();
            }
        }
        if (!run.isEmpty()) {
            runs << run;
            run.clear();
        }
    }
    return runs;
}

} // namespace

// Each test builds its own help window.
class HelpWindowTest : public QObject {
    Q_OBJECT
private slots:
    void layoutAndFont();
    void guideTextLetterForLetter();
    void onlyTheThreeHeadingsAreBold();
    void licencePageHasAHeadingAndEightParagraphs();
    void opensOnTheHelpPageWithOkFocused();
    void escapeClosesFromEveryControlAndOkCloses();
};

void HelpWindowTest::layoutAndFont()
{
    TForm5 form;
    // The window is titled "License" although it opens on the Help page.
    QCOMPARE(form.windowTitle(), QStringLiteral("License"));
    QCOMPARE(form.size(), QSize(385, 384));
    // Equal minimum and maximum sizes make the window a fixed size.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QCOMPARE(form.font().families().value(0), QStringLiteral("Segoe UI"));
    QCOMPARE(form.font().pointSize(), 9);
    QCOMPARE(controls(form).RichEdit1->font().pointSize(), 9);

    auto* button = form.findChild<QPushButton*>(QStringLiteral("Button1"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("&OK"));
    QCOMPARE(button->geometry(), QRect(155, 347, 75, 25));
    auto* pages = form.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    QVERIFY(pages);
    QCOMPARE(pages->geometry(), QRect(0, 0, 385, 330));
    QCOMPARE(pages->count(), 2);
    QCOMPARE(pages->tabText(0), QStringLiteral("Help"));
    QCOMPARE(pages->tabText(1), QStringLiteral("License"));
    QCOMPARE(pages->widget(0)->objectName(), QStringLiteral("TabSheet1"));
    QCOMPARE(pages->widget(1)->objectName(), QStringLiteral("TabSheet2"));

    auto* rich = form.findChild<QTextEdit*>(QStringLiteral("RichEdit1"));
    auto* memo = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    QVERIFY(rich && memo);
    QCOMPARE(rich->parentWidget(), pages->widget(0));
    QCOMPARE(memo->parentWidget(), pages->widget(1));
    // The guide can be typed into, while the licence text is read-only.
    QVERIFY(!rich->isReadOnly());
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    for (QAbstractScrollArea* box :
         {static_cast<QAbstractScrollArea*>(rich), static_cast<QAbstractScrollArea*>(memo)}) {
        // Both text boxes always show a vertical scroll bar and never a horizontal one.
        QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
}

void HelpWindowTest::guideTextLetterForLetter()
{
    TForm5 form;
    QStringList expected;
    for (const char* line : kGuide)
        expected << QString::fromUtf8(line);
    // Paragraphs are joined with '\n' in the plain text, so splitting gives one entry per
    // paragraph. The final empty entry in kGuide comes from the guide ending with a paragraph
    // break.
    QCOMPARE(controls(form).RichEdit1->toPlainText().split(QLatin1Char('\n')), expected);
}

void HelpWindowTest::onlyTheThreeHeadingsAreBold()
{
    TForm5 form;
    QCOMPARE(boldRuns(controls(form).RichEdit1->document()),
             QStringList({QStringLiteral("How to create a set:"), QStringLiteral("How to run a set:"),
                          QStringLiteral("Folder Icon Colors:")}));
    // Text typed after the guide is not bold either.
    QTextCursor end(controls(form).RichEdit1->document());
    // The cursor at the end carries the format that new typing would get.
    end.movePosition(QTextCursor::End);
    QVERIFY(end.charFormat().fontWeight() <= QFont::Normal);
}

void HelpWindowTest::licencePageHasAHeadingAndEightParagraphs()
{
    TForm5 form;
    const QStringList lines = controls(form).Memo1->toPlainText().split(QLatin1Char('\n'));
    // The count is 17 because a heading line is followed by eight pairs of a blank line and a
    // paragraph.
    QCOMPARE(lines.size(), 17);
    QVERIFY(!lines[0].trimmed().isEmpty());
    const char* const topics[]
        = {"Terms and conditions of use", "Other restrictions",      "Ownership",     "Term.",
           "Disclaimer of warranties",    "Limitation of liability", "Miscellaneous", "Entire agreement"};
    for (int i = 0; i < 8; ++i) {
        // Odd lines are the blank separators, and each even line after the heading begins with its
        // topic.
        QVERIFY2(lines[1 + 2 * i].isEmpty(), qPrintable(lines[1 + 2 * i]));
        QVERIFY2(lines[2 + 2 * i].startsWith(QLatin1String(topics[i])), qPrintable(lines[2 + 2 * i]));
    }
}

void HelpWindowTest::opensOnTheHelpPageWithOkFocused()
{
    QWidget owner;
    owner.show();
    // Two openings under the same owner show that each new window starts on the Help page with OK
    // focused, whatever the previous one was left showing.
    for (int opening = 0; opening < 2; ++opening) {
        TForm5 form(&owner);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(controls(form).PageControl1->currentWidget(), controls(form).TabSheet1);
        QCOMPARE(QApplication::focusWidget(), controls(form).Button1);
        // The user leaves it on the licence page, with changed help text.
        controls(form).PageControl1->setCurrentWidget(controls(form).TabSheet2);
        controls(form).RichEdit1->setPlainText(QStringLiteral("scribbled"));
        form.close();
    }
    TForm5 again(&owner);
    // A new window shows the original guide again, not the scribbled text.
    QVERIFY(controls(again).RichEdit1->toPlainText().startsWith(QLatin1String("Arvento is the easiest")));
}

void HelpWindowTest::escapeClosesFromEveryControlAndOkCloses()
{
    // The window itself is included as a target, so Escape is tested without any child having the
    // focus.
    for (const char* name : {"Button1", "PageControl1", "RichEdit1", "Memo1", "TForm5"}) {
        TForm5 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        controls(form).PageControl1->setCurrentWidget(
            QLatin1String(name) == QLatin1String("Memo1") ? controls(form).TabSheet2 : controls(form).TabSheet1);
        QWidget* target = QLatin1String(name) == QLatin1String("TForm5")
                              ? static_cast<QWidget*>(&form)
                              : form.findChild<QWidget*>(QLatin1String(name));
        QVERIFY(target);
        target->setFocus();
        // Escape must close the window as rejected and must not change the guide text.
        const QString before = controls(form).RichEdit1->toPlainText();
        QTest::keyClick(target, Qt::Key_Escape);
        QVERIFY2(!form.isVisible(), name);
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(controls(form).RichEdit1->toPlainText(), before);
    }
    TForm5 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(controls(form).Button1, Qt::LeftButton);
    QVERIFY(!form.isVisible());
    // Enter in the help text is typing, not OK.
    TForm5 typing;
    typing.show();
    QVERIFY(QTest::qWaitForWindowExposed(&typing));
    controls(typing).RichEdit1->setFocus();
    // Return in the editable guide inserts a line break and leaves the window open.
    QTest::keyClick(controls(typing).RichEdit1, Qt::Key_Return);
    QVERIFY(typing.isVisible());
}

QTEST_MAIN(HelpWindowTest)
#include "help_window_test.moc"
