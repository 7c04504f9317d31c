// The keyboard and screen readers on the main window and the run window: the
// list has the focus back after every modal window and status walk, Remove set
// hands on no selection, Enter presses a focused button (and only that one),
// pictures and bars have accessible names, an empty set name is an empty caption.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QWindow>
#include <QtTest>

#include "sets/profile_file.h"
#include "status/set_status.h"
#include "support/gui_support.h"
#include "support/run_window.h"
#include "support/set_files.h"
#include "support/window_controls.h"
#include "ui/help/TForm5.h"
#include "ui/main/TForm1.h"
#include "ui/run/TForm4.h"

using namespace arvento;
using namespace arvento::ui;
using namespace arvento::test;

namespace {

const std::string kIds[] = {"C0000000-0000-0000-0000-000000000001", "C0000000-0000-0000-0000-000000000002",
                            "C0000000-0000-0000-0000-000000000003"};

bool listedRunWindow(QWidget* w)
{
    return qobject_cast<TForm4*>(w) && listed(w);
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<GuiEnvironment> env;
    std::unique_ptr<TForm1> form;

    std::string path(const std::string& relative) const { return env->dir() / relative; }
    QTreeWidget* list() const { return controls(*form).ListView1; }
    // Three sets that are not current, with their directories.
    void openWithThreeSets()
    {
        std::string body;
        const char* names[] = {"One", "Two", "Three"};
        for (int i = 0; i < 3; ++i) {
            test::writeFile(path(std::string("src/") + names[i] + "/f.txt"), names[i]);
            body
                += setSection(kIds[i], {names[i], path(std::string("src/") + names[i]), path("dst"), "yes", "*.*", ""});
        }
        test::makeDirs(path("dst"));
        env->writeSetFile(body);
        form = std::make_unique<TForm1>(env->sets());
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_COMPARE(list()->topLevelItemCount(), 3);
        QTRY_VERIFY(!form->Refreshing());
    }
    // The list has the keyboard: the window's focus is there (the control that
    // has it whenever the window is active), the current row on setId.
    void expectListFocus(const std::string& setId)
    {
        QTRY_COMPARE(form->focusWidget(), static_cast<QWidget*>(list()));
        QCOMPARE(form->CurrentSetId(), setId);
    }

private slots:
    void init() { env = std::make_unique<GuiEnvironment>(); }
    void cleanup()
    {
        form.reset();
        QCOMPARE(pendingAnswers(), 0);
        env.reset();
    }

    void theListHasTheFocusBackAfterEveryModalWindow()
    {
        openWithThreeSets();
        // A run in which Start was pressed: the status walk after it used to
        // leave the focus on Run all sets' button.
        form->SelectRow(1);
        OnNextModalWhen(listedRunWindow, [](QWidget* w) {
            auto& run = *qobject_cast<TForm4*>(w);
            QVERIFY(startAndWaitForPass(run));
            controls(run).Button3->click();
        });
        QTest::keyClick(list(), Qt::Key_Return, Qt::NoModifier); // nothing: Enter is not Run set
        form->ListView1DblClick();
        QCOMPARE(form->RowImageIndex(1), int(Current));
        expectListFocus(kIds[1]);
        QCOMPARE(form->SelectedIndex(), 1);
        // Down goes on from there.
        QTest::keyClick(list(), Qt::Key_Down);
        QCOMPARE(form->SelectedIndex(), 2);

        // Help from its picture button's Enter.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        controls(*form).BitBtn3->setFocus();
        OnNextModal([](QWidget* w) {
            QVERIFY(qobject_cast<TForm5*>(w));
            w->close();
        });
        QTest::keyClick(controls(*form).BitBtn3, Qt::Key_Return);
        expectListFocus(kIds[2]);

        // Run all sets' chain: two run windows closed without Start.
        controls(*form).BitBtn1->setFocus();
        int runs = 0;
        std::function<void(QWidget*)> closeRun = [&](QWidget* w) {
            ++runs;
            controls(*qobject_cast<TForm4*>(w)).Button3->click();
            if (runs < 2)
                OnNextModalWhen(listedRunWindow, closeRun);
        };
        OnNextModalWhen(listedRunWindow, closeRun);
        QTest::keyClick(controls(*form).BitBtn1, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(runs, 2);
        // The chain leaves the last row it ran selected, and the keyboard on it.
        expectListFocus(kIds[2]);
        QCOMPARE(form->SelectedIndex(), 2);

        // A message box: "Set is current!".
        form->SelectRow(1);
        setNextAnswer(mrOk);
        controls(*form).Runset1->trigger();
        QCOMPARE(shownMessages().back().text, QStringLiteral("Set is current!"));
        expectListFocus(kIds[1]);

        // A rebuild (Edit set): no selection, the keyboard on the same set.
        OnNextModal([](QWidget* w) { w->close(); });
        controls(*form).Edittask1->trigger();
        expectListFocus(kIds[1]);
        QCOMPARE(form->SelectedIndex(), -1);
    }

    void removeSetHandsOnNoSelection()
    {
        openWithThreeSets();
        form->SelectRow(1);
        list()->setFocus();
        setNextAnswer(mrYes);
        QTest::keyClick(list(), Qt::Key_Delete);
        QCOMPARE(shownMessages().size(), std::size_t(1));
        QCOMPARE(list()->topLevelItemCount(), 2);
        QCOMPARE(form->SetIdAt(0), kIds[0]);
        QCOMPARE(form->SetIdAt(1), kIds[2]);
        QCOMPARE(form->SelectedIndex(), -1);
        // The keyboard stays at the removed row's place.
        expectListFocus(kIds[2]);
        // A second Delete asks nothing and removes nothing.
        QTest::keyClick(list(), Qt::Key_Delete);
        QCOMPARE(shownMessages().size(), std::size_t(1));
        QCOMPARE(list()->topLevelItemCount(), 2);
        // Add set, which needs no row selected, opens.
        bool editor = false;
        OnNextModal([&](QWidget* w) {
            editor = qobject_cast<TForm2*>(w) != nullptr;
            w->close();
        });
        controls(*form).Addtask1->trigger();
        QVERIFY(editor);

        // The last row removed: the keyboard on the new last row, nothing selected.
        form->SelectRow(1);
        setNextAnswer(mrYes);
        QTest::keyClick(list(), Qt::Key_Delete);
        QCOMPARE(list()->topLevelItemCount(), 1);
        QCOMPARE(form->SelectedIndex(), -1);
        expectListFocus(kIds[0]);
    }

    void enterPressesOnlyTheFocusedButtonOfTheRunWindow()
    {
        openWithThreeSets();
        form->SelectRow(0);
        bool startedFromTheList = false;
        OnNextModalWhen(listedRunWindow, [&](QWidget* w) {
            auto& run = *qobject_cast<TForm4*>(w);
            auto c = controls(run);
            // Enter in the file list presses nothing: no default button.
            c.ListBox1->setFocus();
            QTest::keyClick(c.ListBox1, Qt::Key_Return);
            startedFromTheList = run.RunStarted();
            for (QPushButton* b : {c.Button4, c.Button1, c.Button3})
                QVERIFY(!b->isDefault() && !b->autoDefault());
            // Enter on Start starts, Enter on Close closes.
            QSignalSpy ended(&run, &TForm4::passEnded);
            c.Button4->setFocus();
            QTest::keyClick(c.Button4, Qt::Key_Return);
            QVERIFY(run.RunStarted());
            QVERIFY(!ended.isEmpty() || ended.wait(kRunWindowWait));
            c.Button3->setFocus();
            QTest::keyClick(c.Button3, Qt::Key_Return);
        });
        form->ListView1DblClick();
        QVERIFY(!startedFromTheList);
        QCOMPARE(test::readFile(path("dst/One/f.txt")), std::string("One"));
        QCOMPARE(form->RowImageIndex(0), int(Current));
    }

    void picturesBarsAndRowsHaveAccessibleNames()
    {
        openWithThreeSets();
        const auto c = controls(*form);
        for (QPushButton* b : {c.BitBtn1, c.BitBtn3, c.BitBtn4}) {
            QVERIFY(b->text().isEmpty());
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
            QVERIFY(a);
            QCOMPARE(a->text(QAccessible::Name), b->toolTip());
        }
        // A row reads as its name and its status in words.
        QCOMPARE(list()->topLevelItem(0)->data(0, Qt::AccessibleTextRole).toString(), QStringLiteral("One, Never run"));
        form->SetRowImageIndex(0, Current);
        QCOMPARE(list()->topLevelItem(0)->data(0, Qt::AccessibleTextRole).toString(), QStringLiteral("One, Current"));

        form->SelectRow(1);
        OnNextModalWhen(listedRunWindow, [](QWidget* w) {
            auto& run = *qobject_cast<TForm4*>(w);
            const auto rc = controls(run);
            const std::pair<QProgressBar*, QString> bars[]
                = {{rc.ProgressBar1, "Current file"}, {rc.ProgressBar2, "Total process"}};
            for (const auto& [bar, name] : bars) {
                QAccessibleInterface* a = QAccessible::queryAccessibleInterface(bar);
                QVERIFY(a);
                QCOMPARE(a->text(QAccessible::Name), name);
                QVERIFY(a->valueInterface());
                bar->setValue(42);
                QCOMPARE(a->valueInterface()->currentValue().toInt(), 42);
                QCOMPARE(a->valueInterface()->maximumValue().toInt(), bar->maximum());
            }
            rc.Button3->click();
        });
        form->ListView1DblClick();
    }

    void anEmptySetNameIsAnEmptyCaption()
    {
        test::writeFile(path("src/E/f.txt"), "e");
        test::makeDirs(path("dst"));
        env->writeSetFile(setSection(kIds[0], {"", path("src/E"), path("dst"), "yes", "*.*", ""}));
        form = std::make_unique<TForm1>(env->sets());
        form->show();
        QTRY_COMPARE(list()->topLevelItemCount(), 1);
        QTRY_VERIFY(!form->Refreshing());
        form->SelectRow(0);
        QString title = QStringLiteral("unset");
        QString shown = QStringLiteral("unset");
        OnNextModalWhen(listedRunWindow, [&](QWidget* w) {
            title = w->windowTitle();
            // What the window system is given: not the toolkit's stand-in
            // (the program's name), nothing that shows.
            shown = w->windowHandle()->title();
            controls(*qobject_cast<TForm4*>(w)).Button3->click();
        });
        form->ListView1DblClick();
        QCOMPARE(title, QString());
        QVERIFY(!shown.contains(QCoreApplication::applicationName()) || QCoreApplication::applicationName().isEmpty());
        QCOMPARE(shown.trimmed(), QString());
    }
};

QTEST_MAIN(TestKeyboard)
#include "main_window_keyboard_test.moc"
