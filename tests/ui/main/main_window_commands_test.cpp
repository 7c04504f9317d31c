// The main window's commands end to end, as a user meets them: a set made in
// the editor, run, shown current; run all sets; the messages and where they
// stand; add, edit, help and explore.
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <cstdio>

#include "platform/files.h"
#include "sets/profile_file.h"
#include "sets/set_file.h"
#include "status/set_status.h"
#include "support/gui_support.h"
#include "support/held_file.h"
#include "support/run_window.h"
#include "support/set_files.h"
#include "support/window_controls.h"
#include "ui/common/dialogs.h"
#include "ui/editor/TForm2.h"
#include "ui/editor/folder_pickers.h"
#include "ui/help/TForm5.h"
#include "ui/main/TForm1.h"
#include "ui/run/TForm4.h"

using namespace arvento;
using namespace arvento::ui;
using namespace arvento::test;

namespace {

constexpr std::int64_t kOld = 1600000000;
constexpr std::int64_t kNew = 1700000000;

// A run window whose list is ready.
bool listedRunWindow(QWidget* w)
{
    // Both tests are needed: the cast picks out the run window among modal widgets, and listed()
    // makes the handler wait until its list is ready before pressing anything.
    return qobject_cast<TForm4*>(w) && listed(w);
}

// Drives the next run window: waits for its list, optionally presses Start
// and waits for the pass to end, then Close.
void onNextRunWindow(bool pressStart, QString* caption = nullptr)
{
    // The lambda copies pressStart and the caption pointer, so any string passed in must outlive
    // the command that opens the window; a null pointer leaves the title unread.
    OnNextModalWhen(listedRunWindow, [=](QWidget* w) {
        auto* form = qobject_cast<TForm4*>(w);
        if (caption)
            *caption = form->windowTitle();
        if (pressStart)
            QVERIFY(startAndWaitForPass(*form));
        // Button3 is pressed whether or not Start was, so the modal run window always returns
        // control to the command that opened it.
        controls(*form).Button3->click();
    });
}

// Drives the next count run windows in turn: each is started, its pass
// awaited, and closed; their titles are kept.
void onNextRunWindows(int count, QStringList* captions)
{
    // Each handler registers the next one itself, so count windows are answered strictly one after
    // another; with count 1 no further handler is left waiting.
    OnNextModalWhen(listedRunWindow, [=](QWidget* w) {
        auto* run = qobject_cast<TForm4*>(w);
        *captions << run->windowTitle();
        // The pass must end before Button3 is pressed, so each window's copies exist when the
        // following window opens.
        QVERIFY(startAndWaitForPass(*run));
        // Only now: while this window is open, it would be taken for the next.
        if (count > 1)
            onNextRunWindows(count - 1, captions);
        controls(*run).Button3->click();
    });
}

// What the main window shows while the command under test walks: recorded
// from the first events the walk processes.
struct BusyLook {
    // Stays false unless the zero-delay timer ran, which happens only if the command processed
    // events while it worked.
    bool seen = false;
    // Each flag is read once, in that first timer callback; later changes during the walk are not
    // recorded.
    bool listDisabled = false;
    bool buttonsHidden = false;
    bool waitCursor = false;
};
// The timer fires on the first event-loop pass after it is queued, so the snapshot shows the
// window mid-command only if the command spins the loop. The lambda keeps references to form and
// look, so both must outlive the call that runs the command.
void recordBusyLook(const TForm1& form, BusyLook& look)
{
    QTimer::singleShot(0, &form, [&form, &look] {
        const MainControls c = controls(form);
        look.seen = true;
        look.listDisabled = !c.ListView1->isEnabled();
        look.buttonsHidden = c.BitBtn1->isHidden() && c.BitBtn3->isHidden() && c.BitBtn4->isHidden();
        // overrideCursor() returns null when no override is set, so it is checked before its shape
        // is read.
        look.waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    });
}

// The overwrite prompts shown, by the file they name.
QStringList overwritePrompts()
{
    // Only messages titled "Warning" count; for each, the first CRLF line loses its first five
    // characters and keeps only the part after the last slash. A first line that is five
    // characters followed by "/d/A/a1.txt" therefore yields "a1.txt".
    QStringList files;
    for (const ShownMessage& m : shownMessages()) {
        if (m.title == QStringLiteral("Warning"))
            files << m.text.section(QStringLiteral("\r\n"), 0, 0).mid(5).section(QLatin1Char('/'), -1);
    }
    // Order follows shownMessages(), so the tests can compare against the order in which prompts
    // were raised.
    return files;
}

} // namespace

// Each test gets a fresh environment from init(); the set file, directories and main window are
// all built inside it, and cleanup() tears them down in reverse order.
class TestCommands : public QObject {
    Q_OBJECT
private:
    // Owns the temporary directory and the set file; every path() and storedDate() call reads
    // through it.
    std::unique_ptr<GuiEnvironment> env;
    // Reset before env in cleanup(), so the window never outlives the files it watches.
    std::unique_ptr<ProbedForm1> form;

    // Every path a test touches is made relative to the environment's directory, so tests never
    // share files.
    std::string path(const std::string& relative) const { return env->dir() / relative; }
    std::string storedDate(const std::string& id) const
    {
        // Reads the "date" key of section id; "(none)" comes back when the key is absent, which
        // lets a test tell "never written" apart from any stored value.
        return ProfileFile(env->setFile()).ReadString(id, "date", "(none)");
    }
    void open()
    {
        // The window is built but never shown. The tests read rows right after open(), so
        // FormActivate() is called directly to fill the list before it returns.
        form = std::make_unique<ProbedForm1>(env->sets());
        form->move(300, 200);
        form->FormActivate();
    }
    // Shown and active, its first refresh over, so that the keyboard focus can
    // be followed.
    void openShown(int rows)
    {
        // Unlike open(), the window is shown and made active, since focus checks and file-watch
        // updates need a live, active window.
        form = std::make_unique<ProbedForm1>(env->sets());
        form->move(300, 200);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // QTRY_VERIFY polls until the row count matches and no refresh is running, because the
        // first refresh of a shown window may finish later.
        QTRY_VERIFY(controls(*form).ListView1->topLevelItemCount() == rows && !form->Refreshing());
    }
    // Tooltip of the first column of the given row; it carries the status text asserted
    // throughout.
    QString tooltip(int row) const { return controls(*form).ListView1->topLevelItem(row)->toolTip(0); }
    // The main window is back as a refresh leaves it, the keyboard focus in
    // the list (at once when the window is active; otherwise when it becomes
    // active again, as after a run window).
    void checkControlsBack() const
    {
        const MainControls c = controls(*form);
        QVERIFY(c.ListView1->isEnabled());
        QVERIFY(c.BitBtn1->isVisible() && c.BitBtn3->isVisible() && c.BitBtn4->isVisible());
        // A null override cursor means the wait cursor seen during the command was restored and
        // not left stacked.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // The first check is the window's own focus widget, which holds even when the window is
        // not active.
        QCOMPARE(form->focusWidget(), c.ListView1);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // This one checks application focus after reactivation, so focus must land in the list
        // once the window is active again.
        QCOMPARE(QApplication::focusWidget(), c.ListView1);
    }
    // A source file and its backup copy of the same time.
    void backedUp(const std::string& source, const std::string& copy, const std::string& content)
    {
        // Source and copy get the same content and the same older modification time; with these
        // the set shows as current at the first refresh.
        test::writeFile(path(source), content);
        test::writeFile(path(copy), content);
        test::setMtime(path(source), kOld);
        test::setMtime(path(copy), kOld);
    }

private slots:
    void init() { env = std::make_unique<GuiEnvironment>(); }
    void cleanup()
    {
        // The window goes first, then the folder-dialog hook is cleared so it cannot leak into the
        // next test.
        form.reset();
        setFolderDialogHook({});
        // Every answer queued with setNextAnswer must have been taken by a message; a leftover
        // answer means a message a test expected never appeared.
        QCOMPARE(pendingAnswers(), 0);
        env.reset();
    }

    void aSetMadeInTheEditorRunsAndShowsCurrent()
    {
        test::writeFile(path("home/Docs/a.txt"), "first file");
        test::writeFile(path("home/Docs/sub/b.txt"), "second");
        test::makeDirs(path("backup"));
        open();
        QCOMPARE(controls(*form).ListView1->topLevelItemCount(), 0);

        // Add: the source picker is cancelled, the name comes from the typed source.
        setFolderDialogHook([](QFileDialog&, const FolderDialogRequest&) { return int(QDialog::Rejected); });
        OnNextModal([&](QWidget* w) {
            auto* editor = qobject_cast<TForm2*>(w);
            QVERIFY(editor);
            QCOMPARE(editor->windowTitle(), QStringLiteral("Add Set"));
            controls(*editor).Edit2->setText(QString::fromStdString(path("home/Docs")));
            // Button1Click goes through the rejecting hook; the source text set just before is
            // what the editor keeps.
            editor->Button1Click();
            controls(*editor).Edit3->setText(QString::fromStdString(path("backup")));
            // Button3Click ends the editor with the set saved, so the list shows one row once
            // Addtask1Click returns.
            editor->Button3Click();
        });
        form->Addtask1Click();
        QCOMPARE(controls(*form).ListView1->topLevelItemCount(), 1);
        QCOMPARE(controls(*form).ListView1->topLevelItem(0)->text(0), QStringLiteral("Docs"));
        // A new set has no stored date, so its row shows "not available" and the NeverRun icon.
        QCOMPARE(controls(*form).ListView1->topLevelItem(0)->text(1), QStringLiteral("not available"));
        QCOMPARE(form->RowImageIndex(0), int(NeverRun));

        // Run it from the menu: Start, then Close.
        form->SelectRow(0);
        QString caption;
        // The handler is registered before the menu action fires, because the run window is modal
        // and blocks inside trigger().
        onNextRunWindow(true, &caption);
        controls(*form).Runset1->trigger();
        QCOMPARE(caption, QStringLiteral("Docs"));
        // SetIdAt gives the section id under which the run wrote its date, and the row text must
        // show exactly that value.
        const std::string date = storedDate(form->SetIdAt(0));
        QVERIFY(date != "(none)");
        QCOMPARE(controls(*form).ListView1->topLevelItem(0)->text(1), QString::fromStdString(date));
        QCOMPARE(form->RowImageIndex(0), int(Current));
        QCOMPARE(test::readFile(path("backup/Docs/a.txt")), std::string("first file"));
        QCOMPARE(test::readFile(path("backup/Docs/sub/b.txt")), std::string("second"));

        // A current set is not run again.
        setNextAnswer(mrOk);
        // Already current: the double click refuses with a message placed 180 pixels right of and
        // below the window frame's top-left corner, and takes the queued Ok.
        form->ListView1DblClick();
        QCOMPARE(shownMessages().back().text, QStringLiteral("Set is current!"));
        QCOMPARE(shownMessages().back().x, form->frameGeometry().left() + 180);
        QCOMPARE(shownMessages().back().y, form->frameGeometry().top() + 180);

        // A changed source file shows red at the next refresh.
        test::writeFile(path("home/Docs/a.txt"), "first file, changed");
        // Only a refresh notices the changed source; FormActivate runs one, and the row turns
        // NotCurrent.
        form->FormActivate();
        QCOMPARE(form->RowImageIndex(0), int(NotCurrent));
    }

    void aRunThatStoppedEarlyDoesNotShowCurrent()
    {
        // Three source files, so a pass stopped after the first leaves at least one file uncopied.
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            test::writeFile(path(std::string("src/Work/") + name), name);
        test::makeDirs(path("dst"));
        // The set's date is already "earlier" and dst/Work is empty, so the row starts NotCurrent.
        env->writeSetFile(section("C0000000-0000-0000-0000-000000000001",
                                  setBody({"Work", path("src/Work"), path("dst"), "yes", "*.*", "earlier"})));
        open();
        QCOMPARE(form->RowImageIndex(0), int(NotCurrent));
        form->SelectRow(0);
        // Stop/Pause while the first file is dealt with (held as the pass
        // opens it): the pass ends after it.
        HeldFile held(path("src/Work/a.txt"), HeldFile::Access::Open, 1);
        if (!held.ok())
            QSKIP("a file's opening cannot be held here (fanotify needs CAP_SYS_ADMIN)");
        OnNextModalWhen(listedRunWindow, [&held](QWidget* w) {
            auto* run = qobject_cast<TForm4*>(w);
            // The spy is made before Start, so a passEnded emitted before the wait below is still
            // counted; the check reads the spy before waiting on it.
            QSignalSpy ended(run, &TForm4::passEnded);
            controls(*run).Button4->click();
            // Button1 is pressed only after the hold has caught the pass and Button1 is enabled,
            // so Stop/Pause arrives while a.txt is in progress.
            QVERIFY(
                QTest::qWaitFor([&] { return held.holding() && controls(*run).Button1->isEnabled(); }, kRunWindowWait));
            controls(*run).Button1->click();
            // Release comes after Button1, so the pass finishes a.txt and then ends without
            // reaching c.txt.
            held.release();
            QVERIFY(!ended.isEmpty() || ended.wait(kRunWindowWait));
            controls(*run).Button3->click();
        });
        form->ListView1DblClick();
        QVERIFY(test::exists(path("dst/Work/a.txt")));
        QVERIFY(!test::exists(path("dst/Work/c.txt")));
        // The stored date, but the truth about the backup.
        QCOMPARE(controls(*form).ListView1->topLevelItem(0)->text(1),
                 QString::fromStdString(storedDate("C0000000-0000-0000-0000-000000000001")));
        // The run still wrote a new date even though it stopped early, so the text changed away
        // from "earlier" while the icon stays NotCurrent.
        QVERIFY(controls(*form).ListView1->topLevelItem(0)->text(1) != QStringLiteral("earlier"));
        QCOMPARE(form->RowImageIndex(0), int(NotCurrent));
        // The tooltip names b.txt, the first file the stopped pass left uncopied.
        QCOMPARE(tooltip(0), QStringLiteral("Not current: b.txt has no backup copy."));
    }

    void theRowSaysHowManyFilesTheLastRunLeftOut()
    {
        // Two read-only copies kept: the run leaves them out, and the row says
        // so until the set's status is worked out again.
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            test::writeFile(path(std::string("src/Work/") + name), name);
            // The sources are written with the same value as kNew, newer than the backups written
            // below.
            test::setMtime(path(std::string("src/Work/") + name), 1700000000);
        }
        for (const char* name : {"a.txt", "b.txt"}) {
            test::writeFile(path(std::string("dst/Work/") + name), "old");
            test::setMtime(path(std::string("dst/Work/") + name), 1600000000);
            // Read-only backup copies of a.txt and b.txt cannot be overwritten, so the run leaves
            // them out and only c.txt is copied.
            test::setReadOnly(path(std::string("dst/Work/") + name), true);
        }
        env->writeSetFile(section("C0000000-0000-0000-0000-000000000001",
                                  setBody({"Work", path("src/Work"), path("dst"), "yes", "*.*", "earlier"})));
        open();
        form->SelectRow(0);
        onNextRunWindow(true);
        form->ListView1DblClick();
        QCOMPARE(form->RowImageIndex(0), int(NotCurrent));
        // The second line reports the run's left-out count (2 here), added below the status line.
        QCOMPARE(tooltip(0), QStringLiteral("Not current: the backup copy of a.txt is older than the file.\n"
                                            "The last run left out 2 files."));
        // A fresh refresh works out the status again and drops the left-out line; the status line
        // stays.
        form->FormActivate();
        QCOMPARE(tooltip(0), QStringLiteral("Not current: the backup copy of a.txt is older than the file."));
    }

    void closingWithoutStartLeavesTheRow()
    {
        test::writeFile(path("src/Work/a.txt"), "a");
        test::makeDirs(path("dst"));
        env->writeSetFile(section("C0000000-0000-0000-0000-000000000001",
                                  setBody({"Work", path("src/Work"), path("dst"), "no", "*.*", "earlier"})));
        open();
        form->SelectRow(0);
        onNextRunWindow(false);
        // Closing without Start keeps the stored date "earlier" and creates no dst/Work directory.
        form->ListView1DblClick();
        QCOMPARE(controls(*form).ListView1->topLevelItem(0)->text(1), QStringLiteral("earlier"));
        QCOMPARE(form->RowImageIndex(0), int(NotCurrent));
        QVERIFY(!test::exists(path("dst/Work")));
    }

    void anAnswerToAllHoldsForItsRunWindowOnly()
    {
        // Both sets have backup copies newer than their sources.
        for (const char* name : {"A/a1.txt", "A/a2.txt", "B/b1.txt"}) {
            // Each source gets kOld and each backup kNew, so every backup is newer and each copy
            // raises an overwrite prompt.
            test::writeFile(path(std::string("src/") + name), "source");
            test::setMtime(path(std::string("src/") + name), kOld);
            test::writeFile(path(std::string("dst/") + name), "newer backup");
            test::setMtime(path(std::string("dst/") + name), kNew);
        }
        env->writeSetFile(section("E0000000-0000-0000-0000-000000000001",
                                  setBody({"A", path("src/A"), path("dst"), "yes", "*.*", "x"}))
                          + section("E0000000-0000-0000-0000-000000000002",
                                    setBody({"B", path("src/B"), path("dst"), "yes", "*.*", "x"})));
        open();

        // Yes to All in A's window overwrites A's second copy unasked; B's
        // window, opened next by the same command, asks again.
        QStringList captions;
        // Two windows are expected, A then B in list order; both are driven before the click below
        // returns.
        onNextRunWindows(2, &captions);
        // Answers are taken in queue order: the first prompt (A's a1.txt) gets Yes to All and the
        // next prompt (B's b1.txt) gets No.
        setNextAnswer(mrYesToAll);
        setNextAnswer(mrNo);
        controls(*form).BitBtn1->click();
        QCOMPARE(captions, (QStringList {"A", "B"}));
        // Only a1.txt and b1.txt were asked about: Yes to All covered a2.txt in A's window and did
        // not carry into B's.
        QCOMPARE(overwritePrompts(), (QStringList {"a1.txt", "b1.txt"}));
        // a2.txt was overwritten without a prompt, while b1.txt kept its newer backup because the
        // answer was No.
        QCOMPARE(test::readFile(path("dst/A/a2.txt")), std::string("source"));
        QCOMPARE(test::readFile(path("dst/B/b1.txt")), std::string("newer backup"));
        // A's backups all match now, so A is current; B kept a copy newer than its source, so B is
        // not.
        QCOMPARE(form->RowImageIndex(0), int(Current));
        QCOMPARE(form->RowImageIndex(1), int(NotCurrent));

        // B's next window asks again too.
        clearShownMessages();
        form->SelectRow(1);
        onNextRunWindow(true);
        setNextAnswer(mrYesToAll);
        form->ListView1DblClick();
        // A new window for B prompts again despite the earlier Yes to All in A's window.
        QCOMPARE(overwritePrompts(), QStringList {"b1.txt"});
        QCOMPARE(test::readFile(path("dst/B/b1.txt")), std::string("source"));
        QCOMPARE(form->RowImageIndex(1), int(Current));

        // And so does A's, where Yes to All was answered first.
        test::writeFile(path("src/A/a3.txt"), "source");
        test::setMtime(path("src/A/a3.txt"), kOld);
        test::writeFile(path("dst/A/a3.txt"), "newer backup");
        test::setMtime(path("dst/A/a3.txt"), kNew);
        clearShownMessages();
        form->SelectRow(0);
        onNextRunWindow(true);
        setNextAnswer(mrNo);
        form->ListView1DblClick();
        // A's new window prompts for a3.txt: the Yes to All answered in A's earlier window does
        // not persist.
        QCOMPARE(overwritePrompts(), QStringList {"a3.txt"});
        // Answering No leaves the newer backup in place, and the row turns NotCurrent.
        QCOMPARE(test::readFile(path("dst/A/a3.txt")), std::string("newer backup"));
        QCOMPARE(form->RowImageIndex(0), int(NotCurrent));
        // The copy kept as answered is a file the run left out.
        QCOMPARE(tooltip(0), QStringLiteral("Not current: the backup copy of a3.txt is newer than the file.\n"
                                            "The last run left out 1 file."));
    }

    void runSetChecksACurrentSetAgainBeforeRefusingIt()
    {
        backedUp("src/Docs/a.txt", "dst/Docs/a.txt", "alpha");
        env->writeSetFile(section("F0000000-0000-0000-0000-000000000001",
                                  setBody({"Docs", path("src/Docs"), path("dst"), "yes", "*.*", "x"})));
        // Shown, not just opened: checkControlsBack needs an active window to follow keyboard
        // focus.
        openShown(1);
        QCOMPARE(form->RowImageIndex(0), int(Current));
        form->SelectRow(0);

        // Still current: refused as ever, after a walk made with the list held back.
        BusyLook look;
        // Queued before the double click, the snapshot is taken during the walk the command makes
        // before deciding.
        recordBusyLook(*form, look);
        setNextAnswer(mrOk);
        form->ListView1DblClick();
        QVERIFY(look.seen && look.listDisabled && look.buttonsHidden && look.waitCursor);
        // Exactly one message means the walk itself raised nothing and only the refusal was shown.
        QCOMPARE(int(shownMessages().size()), 1);
        QCOMPARE(shownMessages()[0].text, QStringLiteral("Set is current!"));
        QCOMPARE(shownMessages()[0].x, form->frameGeometry().left() + 180);
        QCOMPARE(shownMessages()[0].y, form->frameGeometry().top() + 180);
        QVERIFY(tooltip(0).startsWith(QStringLiteral("Current as of ")));
        checkControlsBack();

        // Changed since the list was worked out, the icon still yellow: run.
        test::writeFile(path("src/Docs/a.txt"), "alpha, changed");
        test::setMtime(path("src/Docs/a.txt"), kNew);
        QCOMPARE(form->RowImageIndex(0), int(Current));
        clearShownMessages();
        QString caption;
        onNextRunWindow(true, &caption);
        // Because the command walks the set again instead of trusting the icon, it finds the
        // change and opens a run window with no message.
        form->ListView1DblClick();
        QCOMPARE(caption, QStringLiteral("Docs"));
        QVERIFY(shownMessages().empty());
        QCOMPARE(test::readFile(path("dst/Docs/a.txt")), std::string("alpha, changed"));
        QCOMPARE(form->RowImageIndex(0), int(Current));
        checkControlsBack();

        // The source gone since: the row turns blue and says so.
        QVERIFY(::rename(path("src/Docs").c_str(), path("src/Moved").c_str()) == 0);
        setNextAnswer(mrOk);
        form->ListView1DblClick();
        QCOMPARE(form->RowImageIndex(0), int(DirectoryMissing));
        QCOMPARE(shownMessages().back().text, SourceNotFoundMessage());
        // The source-missing message sits 50 pixels right of the frame's left edge, not at the 180
        // used for "Set is current!".
        QCOMPARE(shownMessages().back().x, form->frameGeometry().left() + 50);
        // The tooltip names the set's stored source path, not the new location.
        QCOMPARE(tooltip(0), QStringLiteral("Source directory not found: ") + QString::fromStdString(path("src/Docs")));
        checkControlsBack();
    }

    void runAllSetsChecksCurrentSetsAgainBeforeSkippingThem()
    {
        backedUp("src/One/a.txt", "dst/One/a.txt", "one");
        backedUp("src/Two/a.txt", "dst/Two/a.txt", "two");
        backedUp("src/Three/a.txt", "dst/Three/a.txt", "three");
        env->writeSetFile(section("F0000000-0000-0000-0000-000000000001",
                                  setBody({"One", path("src/One"), path("dst"), "yes", "*.*", "x"}))
                          + section("F0000000-0000-0000-0000-000000000002",
                                    setBody({"Two", path("src/Two"), path("dst"), "yes", "*.*", "x"}))
                          + section("F0000000-0000-0000-0000-000000000003",
                                    setBody({"Three", path("src/Three"), path("dst"), "yes", "*.*", "x"})));
        openShown(3);
        // All three start Current, since backedUp gave each source and copy equal times.
        for (int row = 0; row < 3; ++row)
            QCOMPARE(form->RowImageIndex(row), int(Current));

        // Every row yellow, but one set changed since: it runs, the others are skipped.
        test::writeFile(path("src/Two/b.txt"), "new");
        // Focus starts on the button, so checkControlsBack proves the command puts focus back in
        // the list.
        controls(*form).BitBtn1->setFocus();
        QStringList captions;
        onNextRunWindows(1, &captions);
        BusyLook look;
        recordBusyLook(*form, look);
        controls(*form).BitBtn1->click();
        QVERIFY(look.seen && look.listDisabled && look.buttonsHidden && look.waitCursor);
        // Only Two ran: One and Three were walked and skipped, and no message appeared because one
        // set did run.
        QCOMPARE(captions, QStringList {"Two"});
        QVERIFY(shownMessages().empty());
        QCOMPARE(test::readFile(path("dst/Two/b.txt")), std::string("new"));
        for (int row = 0; row < 3; ++row)
            QCOMPARE(form->RowImageIndex(row), int(Current));
        checkControlsBack();

        // Every row still current after its walk: the message, as ever.
        controls(*form).BitBtn1->setFocus();
        setNextAnswer(mrOk);
        controls(*form).BitBtn1->click();
        QCOMPARE(int(shownMessages().size()), 1);
        // Every set was still current after its walk, so the command shows this message 150 pixels
        // right of and below the frame's corner.
        QCOMPARE(shownMessages()[0].text, QStringLiteral("All sets are current !"));
        QCOMPARE(shownMessages()[0].x, form->frameGeometry().left() + 150);
        QCOMPARE(shownMessages()[0].y, form->frameGeometry().top() + 150);
        checkControlsBack();

        // Not every row yellow: a yellow row changed since runs too, in list
        // order, and one still current is skipped.
        clearShownMessages();
        test::writeFile(path("src/One/c.txt"), "new");
        test::writeFile(path("src/Three/d.txt"), "new");
        // Row Three is forced NotCurrent while row One stays Current; both sources changed, so
        // both run, One before Three.
        form->SetRowImageIndex(2, NotCurrent);
        QCOMPARE(form->RowImageIndex(0), int(Current));
        captions.clear();
        onNextRunWindows(2, &captions);
        controls(*form).BitBtn1->click();
        // Two is walked and skipped because it is still current; the windows come in list order.
        QCOMPARE(captions, (QStringList {"One", "Three"}));
        QVERIFY(shownMessages().empty());
        QCOMPARE(test::readFile(path("dst/One/c.txt")), std::string("new"));
        QCOMPARE(form->RowImageIndex(0), int(Current));
        QCOMPARE(form->RowImageIndex(2), int(Current));
        checkControlsBack();
    }

    void runSetRefusesWithTheRightMessageInTheRightPlace()
    {
        test::writeFile(path("src/Work/a.txt"), "a");
        test::makeDirs(path("dst"));
        // One path that does not exist serves as both the missing source and the missing
        // destination.
        const std::string missing = path("gone");
        env->writeSetFile(section("C0000000-0000-0000-0000-000000000001",
                                  setBody({"No source", missing, path("dst"), "yes", "*.*", "x"}))
                          + section("C0000000-0000-0000-0000-000000000002",
                                    setBody({"No destination", path("src/Work"), missing, "yes", "*.*", "x"}))
                          + section("C0000000-0000-0000-0000-000000000003",
                                    setBody({"Bad sub", path("src/Work"), path("dst"), "Yes", "*.*", "x"})));
        open();
        // Read once: the window is not moved until after the loop, so expected positions stay
        // valid for all three cases.
        const QRect frame = form->frameGeometry();
        struct Case {
            int row;
            QString text;
            int x, y;
        } cases[] = {{0, SourceNotFoundMessage(), frame.left() + 50, frame.top() + 100},
                     {1, DestinationNotFoundMessage(), frame.left() + 50, frame.top() + 100},
                     {2,
                      QStringLiteral("Please select whether to copy subdirectories in Source Directory to "
                                     "Destination/Backup Directory."),
                      frame.left() - 8, frame.top() + 150}};
        for (const Case& c : cases) {
            form->SelectRow(c.row);
            setNextAnswer(mrOk);
            // Each refusal takes the queued Ok and shows an Information message with one OK
            // button.
            form->ListView1DblClick();
            const ShownMessage& m = shownMessages().back();
            QCOMPARE(m.text, c.text);
            QCOMPARE(m.title, QStringLiteral("Information"));
            QCOMPARE(m.buttons, MsgButtons(mbOK));
            QCOMPARE(m.x, c.x);
            QCOMPARE(m.y, c.y);
        }
        // Split on CRLF, the source-missing message has nine lines.
        QCOMPARE(SourceNotFoundMessage().split(QStringLiteral("\r\n")).size(), 9);
        QVERIFY(DestinationNotFoundMessage().startsWith(QStringLiteral("Destination Directory Not Found.\r\n\r\n")));
        QVERIFY(DestinationNotFoundMessage().endsWith(QStringLiteral("on Destination Directory.")));

        // Left of the screen's edge: that axis is centred.
        form->move(4, 200);
        form->SelectRow(2);
        setNextAnswer(mrOk);
        form->ListView1DblClick();
        QCOMPARE(shownMessages().back().x, -1);
    }

    void runAllSetsStopsAtAnInvalidSub()
    {
        for (const char* set : {"One", "Two", "Three"}) {
            test::writeFile(path(std::string("src/") + set + "/f.txt"), set);
            test::makeDirs(path(std::string("dst") + set));
        }
        env->writeSetFile(section("D0000000-0000-0000-0000-000000000001",
                                  setBody({"One", path("src/One"), path("dstOne"), "yes", "*.*", "x"}))
                          + section("D0000000-0000-0000-0000-000000000002",
                                    setBody({"Two", path("src/Two"), path("dstTwo"), "YES", "*.*", "x"}))
                          + section("D0000000-0000-0000-0000-000000000003",
                                    setBody({"Three", path("src/Three"), path("dstThree"), "yes", "*.*", "x"})));
        open();
        QString caption;
        onNextRunWindow(true, &caption);
        setNextAnswer(mrOk);
        controls(*form).BitBtn1->click();
        QCOMPARE(caption, QStringLiteral("One"));
        // One ran first and its copy exists; Three was never reached, so dstThree/Three is
        // missing.
        QVERIFY(test::exists(path("dstOne/One/f.txt")));
        QVERIFY(!test::exists(path("dstThree/Three")));
        QCOMPARE(int(shownMessages().size()), 1);
        QCOMPARE(shownMessages()[0].text, QStringLiteral("Please select if you want to search in subdirestories !"));
        QCOMPARE(shownMessages()[0].x, form->frameGeometry().left() + 150);
        QCOMPARE(shownMessages()[0].y, form->frameGeometry().top() + 150);
        QCOMPARE(form->RowImageIndex(0), int(Current));
        // Stopping at Two leaves Three NotCurrent.
        QCOMPARE(form->RowImageIndex(2), int(NotCurrent));
    }

    void runAllSetsSkipsMissingAndCurrentSets()
    {
        test::writeFile(path("src/One/f.txt"), "1");
        test::writeFile(path("src/Cur/f.txt"), "c");
        // Cur's backup matches its source in content and time, so it starts Current; Gone has no
        // source and starts DirectoryMissing.
        test::writeFile(path("dst/Cur/f.txt"), "c");
        test::setMtime(path("src/Cur/f.txt"), kOld);
        test::setMtime(path("dst/Cur/f.txt"), kOld);
        test::writeFile(path("src/Three/f.txt"), "3");
        env->writeSetFile(section("D0000000-0000-0000-0000-000000000001",
                                  setBody({"One", path("src/One"), path("dst"), "yes", "*.*", "x"}))
                          + section("D0000000-0000-0000-0000-000000000002",
                                    setBody({"Gone", path("src/Gone"), path("dst"), "yes", "*.*", "x"}))
                          + section("D0000000-0000-0000-0000-000000000003",
                                    setBody({"Cur", path("src/Cur"), path("dst"), "yes", "*.*", "x"}))
                          + section("D0000000-0000-0000-0000-000000000004",
                                    setBody({"Three", path("src/Three"), path("dst"), "no", "*.*", "x"})));
        open();
        QCOMPARE(form->RowImageIndex(1), int(DirectoryMissing));
        QCOMPARE(form->RowImageIndex(2), int(Current));

        // Each run window is answered in turn; the first is closed without Start.
        QStringList captions;
        // The handlers chain like onNextRunWindows, but left selects the behaviour: with two left,
        // the window is closed without Start; with one left, its pass runs.
        std::function<void(int)> answer = [&](int left) {
            test::OnNextModalWhen(listedRunWindow, [&, left](QWidget* w) {
                auto* run = qobject_cast<TForm4*>(w);
                captions << run->windowTitle();
                if (left == 1)
                    QVERIFY(startAndWaitForPass(*run));
                if (left > 1)
                    answer(left - 1);
                controls(*run).Button3->click();
            });
        };
        answer(2);
        form->BitBtn1Click();
        // Gone and Cur opened no window and raised no message; only One and Three did.
        QCOMPARE(captions, (QStringList {"One", "Three"}));
        QVERIFY(shownMessages().empty());
        QCOMPARE(form->RowImageIndex(0), int(NotCurrent)); // closed without Start: unchanged
        QCOMPARE(form->RowImageIndex(3), int(Current));
        // Three's sub is "no", but f.txt lies at the top of its source, so it is copied all the
        // same.
        QVERIFY(test::exists(path("dst/Three/f.txt")));
        // The selection is left on the last set run, row 3.
        QCOMPARE(form->SelectedIndex(), 3);
    }

    void runAllSetsMessagesWhenThereIsNothingToDo()
    {
        open();
        setNextAnswer(mrOk);
        // An empty set file gives "No backup sets !", placed with the 180-pixel offset.
        form->BitBtn1Click();
        QCOMPARE(shownMessages().back().text, QStringLiteral("No backup sets !"));
        QCOMPARE(shownMessages().back().x, form->frameGeometry().left() + 180);

        test::writeFile(path("src/One/f.txt"), "1");
        test::writeFile(path("dst/One/f.txt"), "1");
        test::setMtime(path("src/One/f.txt"), kOld);
        test::setMtime(path("dst/One/f.txt"), kOld);
        env->writeSetFile(section("D0000000-0000-0000-0000-000000000001",
                                  setBody({"One", path("src/One"), path("dst"), "yes", "*.*", "x"})));
        // The set file is written after open(), so a refresh must pick up the new set before the
        // next click.
        form->FormActivate();
        QCOMPARE(form->RowImageIndex(0), int(Current));
        setNextAnswer(mrOk);
        form->BitBtn1Click();
        QCOMPARE(shownMessages().back().text, QStringLiteral("All sets are current !"));
        QCOMPARE(shownMessages().back().y, form->frameGeometry().top() + 150);
    }

    void addEditAndHelpOpenTheirWindows()
    {
        test::makeDirs(path("src/One"));
        env->writeSetFile(section("D0000000-0000-0000-0000-000000000001",
                                  setBody({"One", path("src/One"), path("dst"), "yes", "*.*", "x"})));
        open();

        // Add with a row selected does nothing at all.
        form->SelectRow(0);
        int opened = 0;
        // The watch gives up after 300 ms; the wait below runs slightly longer, so an editor
        // opened late would still be counted.
        const QPointer<QTimer> watch = OnNextModal(
            [&](QWidget* w) {
                ++opened;
                w->close();
            },
            300);
        form->Addtask1Click();
        QTest::qWait(350);
        // Under load the watch can outlive the wait and would close the editor
        // opened next.
        delete watch;
        QCOMPARE(opened, 0);

        // A double click on the empty part of the list opens the editor to add a set.
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QString title;
        OnNextModal([&](QWidget* w) {
            title = w->windowTitle();
            static_cast<QDialog*>(w)->reject();
        });
        QWidget* viewport = controls(*form).ListView1->viewport();
        // Twenty pixels in and five above the viewport's bottom, below the single row, so the
        // double click lands on empty list space.
        const QPoint empty(20, viewport->height() - 5);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, empty);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, empty);
        QCOMPARE(title, QStringLiteral("Add Set"));

        // Edit: the list is rebuilt after the editor closes, also after Cancel.
        form->SelectRow(0);
        int refreshed = 0;
        // probe runs on each refresh, so counting its calls shows the list is rebuilt exactly once
        // after a cancelled edit.
        form->probe = [&](const std::string&) { ++refreshed; };
        OnNextModal([&](QWidget* w) {
            title = w->windowTitle();
            static_cast<QDialog*>(w)->reject();
        });
        controls(*form).Edittask1->trigger();
        QCOMPARE(title, QStringLiteral("Edit Set"));
        // Edit goes through Edittask1 on the selected row, and the editor's title says which mode
        // it opened in.
        QCOMPARE(refreshed, 1);

        // Help opens on its Help page.
        OnNextModal([&](QWidget* w) {
            auto* help = qobject_cast<TForm5*>(w);
            QVERIFY(help);
            title = help->windowTitle();
            // Page index 0 is the Help page, the one the window must open on.
            QCOMPARE(controls(*help).PageControl1->currentIndex(), 0);
            help->close();
        });
        controls(*form).BitBtn3->click();
        QCOMPARE(title, QStringLiteral("License"));
    }

    void aSetRunningElsewhereIsNotRunAgain()
    {
        test::writeFile(path("src/Docs/a.txt"), "alpha");
        test::makeDirs(path("dst"));
        const std::string id = "E0000000-0000-0000-0000-000000000001";
        env->writeSetFile(section(id, setBody({"Docs", path("src/Docs"), path("dst"), "yes", "*.*", "x"})));
        openShown(1);
        form->SelectRow(0);
        {
            // A run from the command line (or another window) holds the set.
            const SetRunLock elsewhere(env->setFile(), id);
            setNextAnswer(mrOk);
            form->ListView1DblClick();
            QCOMPARE(int(shownMessages().size()), 1);
            QCOMPARE(shownMessages()[0].text, QStringLiteral("This set is running elsewhere."));
            QCOMPARE(shownMessages()[0].type, DlgType::Information);
            // Where the run window would have opened.
            const QPoint at = form->frameGeometry().center() - QRect(0, 0, 472, 412).center();
            QCOMPARE(shownMessages()[0].x, at.x());
            QCOMPARE(shownMessages()[0].y, at.y());
            QVERIFY(!test::exists(path("dst/Docs/a.txt")));
            // The refused run writes nothing: no copy, and the stored date is still "x".
            QCOMPARE(storedDate(id), std::string("x"));
            checkControlsBack();
        }
        // Once that run is over, the set runs here.
        clearShownMessages();
        // After the lock is gone, the same double click opens a run window and copies the file.
        onNextRunWindow(true);
        form->ListView1DblClick();
        QVERIFY(shownMessages().empty());
        QCOMPARE(test::readFile(path("dst/Docs/a.txt")), std::string("alpha"));
    }

    void aDateStampedElsewhereShowsAndTheRowIsCheckedAgain()
    {
        const std::string docs = "E0000000-0000-0000-0000-000000000002";
        const std::string mail = "E0000000-0000-0000-0000-000000000003";
        test::writeFile(path("src/Docs/a.txt"), "alpha");
        test::setMtime(path("src/Docs/a.txt"), kOld);
        test::makeDirs(path("src/Mail"));
        test::makeDirs(path("dst"));
        env->writeSetFile(section(docs, setBody({"Docs", path("src/Docs"), path("dst"), "yes", "*.*", "before"}))
                          + section(mail, setBody({"Mail", path("src/Mail"), path("dst"), "yes", "*.*", ""})));
        openShown(2);
        QCOMPARE(form->RowImageIndex(0), int(NotCurrent));
        QCOMPARE(form->RowImageIndex(1), int(NeverRun));

        // What a run from the command line leaves: the copy, then its date
        // written through the set file as every program writes it.
        test::writeFile(path("dst/Docs/a.txt"), "alpha");
        test::setMtime(path("dst/Docs/a.txt"), kOld);
        {
            ProfileFile file(env->setFile());
            file.WriteString(docs, "date", "15/12/2026 21:00:00");
            // flush() writes the change to disk, so the window's watch sees it and not this test's
            // own read.
            file.flush();
        }
        // QTRY_COMPARE polls because the window reacts to the file change on its own, with no call
        // from the test.
        QTRY_COMPARE(controls(*form).ListView1->topLevelItem(0)->text(1), QStringLiteral("15/12/2026 21:00:00"));
        QTRY_COMPARE(form->RowImageIndex(0), int(Current));
        QVERIFY(tooltip(0).startsWith(QStringLiteral("Current as of ")));
        // The other row is left as it was.
        QCOMPARE(form->RowImageIndex(1), int(NeverRun));
        // Docs' change leaves Mail's row untouched: still NeverRun and "not available".
        QCOMPARE(controls(*form).ListView1->topLevelItem(1)->text(1), QStringLiteral("not available"));

        // The watch holds across renames: a second change is seen too.
        {
            ProfileFile file(env->setFile());
            file.WriteString(mail, "date", "15/12/2026 22:00:00");
            file.flush();
        }
        QTRY_COMPARE(controls(*form).ListView1->topLevelItem(1)->text(1), QStringLiteral("15/12/2026 22:00:00"));
        QTRY_COMPARE(form->RowImageIndex(1), int(Current));
        // The list must settle, enabled and with no refresh running, and no message shown, before
        // the test ends.
        QTRY_VERIFY(!form->Refreshing() && controls(*form).ListView1->isEnabled());
        QVERIFY(shownMessages().empty());
    }

    void aSetFileMadeAfterTheWindowOpenedIsWatchedToo()
    {
        const std::string id = "E0000000-0000-0000-0000-000000000004";
        test::makeDirs(path("src/Docs"));
        test::makeDirs(path("dst"));
        // No set file exists yet when the window opens, so the list starts empty.
        openShown(0);
        // The editor's first save makes the file and refreshes the list.
        env->writeSetFile(section(id, setBody({"Docs", path("src/Docs"), path("dst"), "yes", "*.*", ""})));
        // FormActivate stands for the refresh the editor's save runs; after it the new row
        // appears.
        form->FormActivate();
        QCOMPARE(controls(*form).ListView1->topLevelItemCount(), 1);
        {
            ProfileFile file(env->setFile());
            file.WriteString(id, "date", "15/12/2026 23:00:00");
            file.flush();
        }
        // A later external write is still seen, so the watch also covers a set file that did not
        // exist when the window opened.
        QTRY_COMPARE(controls(*form).ListView1->topLevelItem(0)->text(1), QStringLiteral("15/12/2026 23:00:00"));
        QTRY_COMPARE(form->RowImageIndex(0), int(Current));
    }

    void exploreOpensTheDirectoryWithoutAWordWhenItFails()
    {
        test::makeDirs(path("src/One"));
        env->writeSetFile(
            section("D0000000-0000-0000-0000-000000000001", setBody({"One", path("src/One"), "", "yes", "*.*", "x"})));
        open();
        UrlCatcher catcher;
        // File URLs go to the catcher in place of the desktop, so the test sees what would have
        // been opened.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        form->SelectRow(0);
        controls(*form).ExploreSourceDirectory1->trigger();
        controls(*form).ExploreDestinationDirectory1->trigger(); // empty: nothing opened, no message
        // The handler is removed before any QCOMPARE, because a failing compare returns early and
        // would otherwise leave it installed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // One URL means the source was opened and the empty destination opened nothing.
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls[0], QUrl::fromLocalFile(QString::fromStdString(path("src/One"))));
        QVERIFY(shownMessages().empty());
    }
};

// Makes the application and runs each private slot as a test, with init() before and cleanup()
// after each one.
QTEST_MAIN(TestCommands)
#include "main_window_commands_test.moc"
