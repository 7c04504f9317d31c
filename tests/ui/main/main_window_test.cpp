// The main window over a real set file and real trees: the rows, their icons
// and texts, their set identifiers, the refresh's clean-up, the stored position, the list's
// behaviour, Remove from the Delete key.
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTreeWidget>
#include <QtTest>
#include <QContextMenuEvent>
#include <functional>

#include "platform/error.h"
#include "support/gui_support.h"
#include "support/set_files.h"
#include "support/window_controls.h"
#include "ui/common/dialogs.h"
#include "ui/main/TForm1.h"

using namespace arvento;
using namespace arvento::ui;
using namespace arvento::test;

namespace {} // namespace

// Runs the main window over a fresh environment per test; every test builds its own TForm1 as a
// local, so the form is destroyed before cleanup drops the environment it reads from.
class TestForm1 : public QObject {
    Q_OBJECT
private:
    // Created in init and reset in cleanup, so each test starts with its own directory, set file
    // and position file and sees nothing another test wrote.
    std::unique_ptr<GuiEnvironment> env;

    // Six sets, one per case of the status rules, in this file order.
    void writeSetsOfEveryStatus()
    {
        // d / "..." joins a path that converts to std::string, as the declarations further down
        // rely on.
        const auto& d = env->dir();
        test::writeFile(d / "src/Docs/a.txt", "alpha");
        test::writeFile(d / "dst/Docs/a.txt", "alpha");
        // Equal content and equal times on source and copy make the Docs set's only file match,
        // which gives Yellow its icon 3; aChangedSourceTurnsRedAtTheNextRefresh moves only the
        // source's time to break this.
        test::setMtime(d / "src/Docs/a.txt", 1700000000);
        test::setMtime(d / "dst/Docs/a.txt", 1700000000);
        // Red's source holds b.txt while its destination exists but stays empty, so the file has
        // no copy and the row gets icon 2.
        test::writeFile(d / "redsrc/Work/b.txt", "beta");
        test::makeDirs(d / "reddst");
        const std::string src = d / "src/Docs", dst = d / "dst", rs = d / "redsrc/Work", rd = d / "reddst";
        // Sections use CRLF line ends and keep this order in the list. Empty date and Marked reuse
        // Red's trees yet expect icons 3 and 0, so their icons come from their own keys: Marked
        // differs from Red only in its date value, and its row shows that value as the Never run
        // row does.
        env->writeSetFile(
            section(
                "A0000000-0000-0000-0000-000000000001",
                "setname=Never run\r\nsource=/nonexistent/a\r\nsub=yes\r\nfilter=*.*\r\ndestination=/nonexistent/b\r\n")
            + section("A0000000-0000-0000-0000-000000000002",
                      "setname=Missing\r\nsource=/nonexistent/a\r\nsub=yes\r\nfilter=*.*\r\ndestination=" + dst
                          + "\r\ndate=12/14/2009 11:20:33 AM\r\n")
            + section("A0000000-0000-0000-0000-000000000003", "setname=Red\r\nsource=" + rs
                                                                  + "\r\nsub=yes\r\nfilter=*.*\r\ndestination=" + rd
                                                                  + "\r\ndate=01/02/2010\r\n")
            + section("A0000000-0000-0000-0000-000000000004", "setname=Yellow\r\nsource=" + src
                                                                  + "\r\nsub=yes\r\nfilter=*.txt\r\ndestination=" + dst
                                                                  + "\r\ndate=03/04/2011 08:00:00 AM\r\n")
            + section("A0000000-0000-0000-0000-000000000005", "setname=Empty date\r\nsource=" + rs
                                                                  + "\r\nsub=yes\r\nfilter=\r\ndestination=" + rd
                                                                  + "\r\ndate=\r\n")
            + section("A0000000-0000-0000-0000-000000000006", "setname=Marked\r\nsource=" + rs
                                                                  + "\r\nsub=yes\r\nfilter=*.*\r\ndestination=" + rd
                                                                  + "\r\ndate=not available\r\n"));
    }

private slots:
    void init() { env = std::make_unique<GuiEnvironment>(); }
    // The check runs before the environment is dropped: an answer queued by setNextAnswer for a
    // message box that never opened is still pending here and fails the test.
    void cleanup()
    {
        QCOMPARE(pendingAnswers(), 0);
        env.reset();
    }

    // The form is built but never shown, so geometry, texts, menu and tab order are those set up
    // by the constructor alone.
    void controlsStandAsDrawn()
    {
        TForm1 form(env->sets());
        QCOMPARE(form.objectName(), QStringLiteral("Form1"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Arvento 2.3"));
        QCOMPARE(form.size(), QSize(521, 415));
        // Geometry is relative to the parent: findChild searches recursively, so ListView1 at (2,
        // 14) is placed inside GroupBox1, not inside the window.
        struct Expect {
            const char* name;
            QRect geometry;
        } expected[]
            = {{"Image1", {0, 0, 200, 400}},     {"Image2", {72, 64, 94, 96}},      {"GroupBox1", {204, 0, 316, 395}},
               {"ListView1", {2, 14, 305, 359}}, {"StatusBar1", {0, 396, 521, 19}}, {"BitBtn1", {135, 200, 50, 43}},
               {"BitBtn3", {135, 298, 50, 43}},  {"BitBtn4", {135, 347, 50, 43}}};
        for (const Expect& e : expected) {
            auto* w = form.findChild<QWidget*>(QString::fromLatin1(e.name));
            // The name is printed on failure, so a missing or renamed control is reported by name
            // rather than as a null pointer.
            QVERIFY2(w, e.name);
            QCOMPARE(w->geometry(), e.geometry);
        }
        QCOMPARE(controls(form).GroupBox1->title(), QStringLiteral("Sets"));
        QCOMPARE(controls(form).ListView1->headerItem()->text(0), QStringLiteral("Set name"));
        QCOMPARE(controls(form).ListView1->headerItem()->text(1), QStringLiteral("Last run"));
        QCOMPARE(controls(form).ListView1->columnWidth(0), 150);
        QCOMPARE(controls(form).ListView1->columnWidth(1), 150);
        QCOMPARE(controls(form).ListView1->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(controls(form).ListView1->selectionBehavior(), QAbstractItemView::SelectRows);
        QVERIFY(!controls(form).ListView1->isSortingEnabled());
        QCOMPARE(controls(form).Label1->text(), QStringLiteral("Right click for options ."));
        QCOMPARE(controls(form).BitBtn1->toolTip(), QStringLiteral("Run all sets"));
        QCOMPARE(controls(form).BitBtn3->toolTip(), QStringLiteral("Help/License"));
        QCOMPARE(controls(form).BitBtn4->toolTip(), QStringLiteral("Exit"));
        QVERIFY(controls(form).BitBtn1->text().isEmpty());
        QVERIFY(!controls(form).BitBtn1->icon().isNull());
        QVERIFY(!controls(form).Image1->pixmap().isNull());

        QStringList items;
        // Nothing is selected, so this also checks that no menu item is disabled for want of a
        // selected row.
        for (QAction* a : controls(form).PopupMenu1->actions()) {
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
            QVERIFY(a->isEnabled());
        }
        // "&" marks each item's mnemonic letter; "-" stands for each separator in this list.
        QCOMPARE(items, (QStringList {"&Run set ...", "-", "&Add set ...", "&Edit set ...", "Re&move set ...", "-",
                                      "Explore &Source Directory ...", "Explore Destination Directory ..."}));
        // Separators carry no icon and are skipped; the object name printed on failure tells which
        // item lacks its picture.
        for (QAction* a : controls(form).PopupMenu1->actions())
            if (!a->isSeparator())
                QVERIFY2(!a->icon().isNull(), qPrintable(a->objectName()));

        // Tab order: the three buttons, then the list.
        auto nextTabStop = [](QWidget* w) {
            // The focus chain also holds widgets that take no Tab focus, such as the labels and
            // the group box; the loop skips every widget whose policy lacks the TabFocus bit.
            do
                w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus));
            return w;
        };
        QCOMPARE(nextTabStop(controls(form).BitBtn1), controls(form).BitBtn3);
        QCOMPARE(nextTabStop(controls(form).BitBtn3), controls(form).BitBtn4);
        QCOMPARE(nextTabStop(controls(form).BitBtn4), controls(form).ListView1);
        // The chain wraps: Tab from the list goes back to the first button.
        QCOMPARE(nextTabStop(controls(form).ListView1), controls(form).BitBtn1);
    }

    // The window grows by 300 by 200 from 521x415. Controls anchored right and bottom grow by the
    // same amounts (GroupBox1 316x395 to 616x595, ListView1 305x359 to 605x559), Image1 only grows
    // in height, and BitBtn4 stays where it is.
    void anchorsFollowAResize()
    {
        TForm1 form(env->sets());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Adding 0.5 measures from the middle of the centre pixel. For example, a centre at x =
        // 157 in a 316-wide group box gives 157.5 / 316 ≈ 0.498; after the resize the centre must
        // lie near 0.498 × 616 ≈ 307.
        const double fraction
            = (controls(form).Label1->geometry().center().x() + 0.5) / controls(form).GroupBox1->width();
        form.resize(821, 615);
        QCOMPARE(controls(form).GroupBox1->geometry(), QRect(204, 0, 616, 595));
        QCOMPARE(controls(form).ListView1->geometry(), QRect(2, 14, 605, 559));
        QCOMPARE(controls(form).Image1->geometry(), QRect(0, 0, 200, 600));
        QCOMPARE(controls(form).StatusBar1->geometry(), QRect(0, 596, 821, 19));
        QCOMPARE(controls(form).BitBtn4->geometry(), QRect(135, 347, 50, 43));
        // Label1 keeps its distance from the group box's bottom edge, so its y moves with the
        // growth in height.
        QCOMPARE(controls(form).Label1->y(), 579);
        const double after = (controls(form).Label1->geometry().center().x() + 0.5) / controls(form).GroupBox1->width();
        QVERIFY(qAbs(after - fraction) < 0.01);
    }

    void rowsShowEveryStatusInFileOrder()
    {
        writeSetsOfEveryStatus();
        TForm1 form(env->sets());
        // Called without show, FormActivate fills the list before it returns, so the rows can be
        // checked at once.
        form.FormActivate();
        struct Row {
            const char* name;
            const char* lastRun;
            int icon;
        } expected[] = {{"Never run", "not available", 0},
                        {"Missing", "12/14/2009 11:20:33 AM", 1},
                        {"Red", "01/02/2010", 2},
                        {"Yellow", "03/04/2011 08:00:00 AM", 3},
                        {"Empty date", "", 3},
                        {"Marked", "not available", 0}};
        QCOMPARE(controls(form).ListView1->topLevelItemCount(), 6);
        // Icon numbers as the tests use them: 0 never run, 1 a path problem, 2 not current, 3
        // current.
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(controls(form).ListView1->topLevelItem(i)->text(0), QString::fromLatin1(expected[i].name));
            QCOMPARE(controls(form).ListView1->topLevelItem(i)->text(1), QString::fromLatin1(expected[i].lastRun));
            QCOMPARE(form.RowImageIndex(i), expected[i].icon);
        }
        QCOMPARE(form.SetIdAt(0), std::string("A0000000-0000-0000-0000-000000000001"));
        QCOMPARE(form.SetIdAt(5), std::string("A0000000-0000-0000-0000-000000000006"));
        // An index past the last row gives an empty id rather than failing.
        QCOMPARE(form.SetIdAt(6), std::string());

        // A second refresh in a row leaves exactly one entry per row, and no selection.
        form.SelectRow(2);
        // A second refresh rebuilds the list instead of appending to it: the count stays 6, the
        // last id is unchanged and the selection made by SelectRow(2) is gone.
        form.FormActivate();
        QCOMPARE(controls(form).ListView1->topLevelItemCount(), 6);
        QCOMPARE(form.SetIdAt(5), std::string("A0000000-0000-0000-0000-000000000006"));
        QCOMPARE(form.SelectedIndex(), -1);
        QCOMPARE(controls(form).GroupBox1->title(), QStringLiteral("Sets"));
    }

    void aChangedSourceTurnsRedAtTheNextRefresh()
    {
        writeSetsOfEveryStatus();
        TForm1 form(env->sets());
        form.FormActivate();
        QCOMPARE(form.RowImageIndex(3), 3);
        // Only the source's time moves forward by 100 while the copy keeps its own, so the same
        // content turns Yellow (row 3) from 3 to 2.
        test::setMtime(env->dir() / "src/Docs/a.txt", 1700000100);
        form.FormActivate();
        QCOMPARE(form.RowImageIndex(3), 2);
    }

    void eachRowSaysWhyItHasItsIcon()
    {
        const auto& d = env->dir();
        constexpr std::int64_t t = 1700000000;
        // One source per reason, each with a file "S/f.txt" below an equal one.
        const struct {
            const char* set;
            // A negative copyTime means no copy is written at all (see the check further down),
            // which is the NoCopy case.
            std::int64_t copyTime; // -1: no copy
            const char* copyContent;
            const char* reason;
        } changed[] = {
            {"NoCopy", -1, "", "S/f.txt has no backup copy."},
            {"Older", t - 10, "f", "the backup copy of S/f.txt is older than the file."},
            {"OtherSize", t, "ff", "the backup copy of S/f.txt has the same time but another size."},
            {"Newer", t + 10, "f", "the backup copy of S/f.txt is newer than the file."},
        };
        std::string sets;
        int n = 0;
        // Ids come from a counter bumped on each call, so rows appear in the order of the add
        // calls below.
        const auto add = [&](const SetKeys& keys) {
            sets += setSection("A1000000-0000-0000-0000-00000000000" + std::to_string(++n), keys);
        };
        // In each changed set a.txt is equal in both trees, so only S/f.txt can be the reason
        // named in the tooltip.
        for (const auto& c : changed) {
            const std::string src = d / (std::string("src/") + c.set);
            for (const char* file : {"/a.txt", "/S/f.txt"}) {
                test::writeFile(src + file, "f");
                test::setMtime(src + file, t);
            }
            test::writeFile(d / (std::string("dst/") + c.set + "/a.txt"), "f");
            test::setMtime(d / (std::string("dst/") + c.set + "/a.txt"), t);
            if (c.copyTime >= 0) {
                const std::string copy = d / (std::string("dst/") + c.set + "/S/f.txt");
                // The copies differ from the source ("f" at time t) by time only (Older t-10,
                // Newer t+10) or by size only (OtherSize "ff" at t); a newer copy also counts as
                // not current.
                test::writeFile(copy, c.copyContent);
                test::setMtime(copy, c.copyTime);
            }
            // Every set but Never run gets a non-empty last key, "x"; the set whose last key is
            // empty is the one reported as never run.
            add({c.set, src, d / "dst", "yes", "*.*", "x"});
        }
        // src/Empty exists but holds no files, so the Current set has nothing to copy, and the
        // path sets that use it fail only on their other key.
        test::makeDirs(d / "src/Empty");
        add({"Source missing", d / "nowhere", d / "dst", "yes", "*.*", "x"});
        add({"Destination missing", d / "src/Empty", d / "nowhere", "yes", "*.*", "x"});
        add({"No source", "", d / "dst", "yes", "*.*", "x"});
        // "dst" is relative, so this destination is rejected as not a full path even though the
        // directory exists.
        add({"Relative destination", d / "src/Empty", "dst", "yes", "*.*", "x"});
        add({"Never run", d / "nowhere", d / "nowhere", "yes", "*.*", ""});
        add({"Current", d / "src/Empty", d / "dst", "yes", "*.*", "x"});
        env->writeSetFile(sets);

        TForm1 form(env->sets());
        // The Current row's tooltip carries the time of its status walk; bracketing the refresh
        // with two clock reads lets the check accept either, since the short format can cross a
        // minute boundary during the walk.
        const QDateTime before = QDateTime::currentDateTime();
        form.FormActivate();
        const QDateTime after = QDateTime::currentDateTime();

        QStringList expected;
        for (const auto& c : changed)
            expected << QStringLiteral("Not current: ") + QString::fromLatin1(c.reason);
        expected << QStringLiteral("Source directory not found: ") + QString::fromStdString(d / "nowhere")
                 << QStringLiteral("Destination directory not found: ") + QString::fromStdString(d / "nowhere")
                 << QStringLiteral("No source directory is set.")
                 << QStringLiteral("Destination directory is not a full path: dst")
                 << QStringLiteral("Never run: this set has not been run yet.");
        // By row: the four changed sets get 2, the four path problems 1, Never run 0 and Current
        // 3.
        const int icons[] = {2, 2, 2, 2, 1, 1, 1, 1, 0, 3};
        QTreeWidget* list = controls(form).ListView1;
        QCOMPARE(list->topLevelItemCount(), 10);
        for (int row = 0; row < 10; ++row) {
            QTreeWidgetItem* item = list->topLevelItem(row);
            const QString text = item->toolTip(0);
            QCOMPARE(form.RowImageIndex(row), icons[row]);
            // expected holds nine texts; only the tenth row, Current, falls to the time check.
            if (row < expected.size()) {
                QCOMPARE(text, expected[row]);
            } else {
                // When the walk found it current, in the user's own format.
                const auto at = [](const QDateTime& when) {
                    return QStringLiteral("Current as of %1.")
                        .arg(QLocale::system().toString(when, QLocale::ShortFormat));
                };
                QVERIFY2(text == at(before) || text == at(after), qPrintable(text));
            }
            // The same on every column, and for assistive tools.
            for (int column = 0; column < list->columnCount(); ++column) {
                // Each column carries the same text both as a tooltip and as the accessible
                // description.
                QCOMPARE(item->toolTip(column), text);
                QCOMPARE(item->data(column, Qt::AccessibleDescriptionRole).toString(), text);
            }
        }
    }

    // No set file is written, which the form treats as an empty list, not as an error.
    void missingSetFileGivesAnEmptyList()
    {
        TForm1 form(env->sets());
        form.FormActivate();
        QCOMPARE(controls(form).ListView1->topLevelItemCount(), 0);
        QCOMPARE(form.SetIdAt(0), std::string());
    }

    void controlsComeBackWhenTheRefreshFails()
    {
        writeSetsOfEveryStatus();
        // ProbedForm1 calls probe with each set's id during the refresh; the probe both samples
        // the busy state and can interrupt the walk.
        ProbedForm1 form(env->sets());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Showing the form runs a first refresh; waiting for its six rows keeps it from mixing
        // with the refresh under test.
        QTRY_COMPARE(controls(form).ListView1->topLevelItemCount(), 6);
        bool busyWhileRunning = false;
        form.probe = [&](const std::string& id) {
            busyWhileRunning = !controls(form).ListView1->isEnabled() && controls(form).BitBtn1->isHidden()
                               && controls(form).BitBtn3->isHidden() && controls(form).BitBtn4->isHidden()
                               && controls(form).GroupBox1->title() == QStringLiteral("Sets - Calculating ...")
                               && QApplication::overrideCursor() != nullptr;
            // Throwing at the third set leaves only rows 0 and 1 added, so the probe runs before
            // that set's row is added. The Error leaves FormActivate, yet the controls, title and
            // cursor must come back.
            if (id == "A0000000-0000-0000-0000-000000000003")
                throw Error("Disk read failure");
        };
        QVERIFY_THROWS_EXCEPTION(Error, form.FormActivate());
        QVERIFY(busyWhileRunning);
        QVERIFY(controls(form).ListView1->isEnabled());
        QVERIFY(controls(form).BitBtn1->isVisible() && controls(form).BitBtn3->isVisible()
                && controls(form).BitBtn4->isVisible());
        QCOMPARE(controls(form).GroupBox1->title(), QStringLiteral("Sets"));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QCOMPARE(controls(form).ListView1->topLevelItemCount(), 2); // the rows added so far
        QCOMPARE(form.SetIdAt(1), std::string("A0000000-0000-0000-0000-000000000002"));
    }

    void closingDuringARefreshEndsItSafely()
    {
        writeSetsOfEveryStatus();
        auto form = std::make_unique<ProbedForm1>(env->sets());
        // The lambda holds the unique_ptr by reference and closes the same form from inside its
        // own refresh, at the second set.
        form->probe = [&](const std::string& id) {
            if (id == "A0000000-0000-0000-0000-000000000002")
                form->close();
        };
        form->FormActivate();
        // The refresh ends with the close: the status walks are not waited
        // for, and no row shows a status.
        const QTreeWidget* list = controls(*form).ListView1;
        // At least the rows reached before the close are there; none may carry a status icon,
        // since no status walk is waited for.
        QVERIFY(list->topLevelItemCount() >= 2);
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            QVERIFY2(list->topLevelItem(row)->icon(0).isNull(), qPrintable(QString::number(row)));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        form.reset();
        // Destroying the form after the interrupted refresh still leaves the position store in
        // place.
        QVERIFY(QFile::exists(env->positionFile()));
    }

    // With no stored position the window opens at (100, 100); a moved position is written on close
    // and applied on the next start.
    void positionRoundTripsThroughTheSettings()
    {
        {
            TForm1 first(env->sets());
            QCOMPARE(first.pos(), QPoint(100, 100));
            QVERIFY(QFile::exists(env->positionFile())); // the store exists from the first start
            first.move(150, 220);
            first.close();
        }
        {
            // Reads the same INI file the form writes; its keys are "top" and "left".
            QSettings stored(env->positionFile(), QSettings::IniFormat);
            QCOMPARE(stored.value("top").toInt(), 220);
            QCOMPARE(stored.value("left").toInt(), 150);
        }
        {
            TForm1 second(env->sets());
            QCOMPARE(second.pos(), QPoint(150, 220));
            // Positions are applied unchanged, also outside every screen.
            second.move(-5000, 9000);
            second.close();
        }
        TForm1 third(env->sets());
        // The off-screen position comes back unchanged.
        QCOMPARE(third.pos(), QPoint(-5000, 9000));
    }

    void onlyTopStored()
    {
        // Only top is stored, so left keeps its default of 100.
        test::writeFile(env->positionFile().toStdString(), "[General]\ntop=333\n");
        TForm1 form(env->sets());
        QCOMPARE(form.pos(), QPoint(100, 333));
    }

    void aValueThatIsNoIntegerIsReportedAndStartUpGoesOn()
    {
        test::writeFile(env->positionFile().toStdString(), "[General]\ntop=high\nleft=40\n");
        // The answer is queued before construction because the error message box opens inside the
        // constructor.
        setNextAnswer(mrOk);
        TForm1 form(env->sets());
        QCOMPARE(int(shownMessages().size()), 1);
        // "'" sorts before ".": no full stop is added.
        QCOMPARE(shownMessages()[0].text, QStringLiteral("Invalid data type for 'top'"));
        QCOMPARE(shownMessages()[0].title, QStringLiteral("Arvento 2.3"));
        // The position is neither the stored value nor the default (100, 100).
        QCOMPARE(form.pos(), QPoint(0, 0)); // nothing applied after the failure
        // The layout's place is asked for as explicitly as a stored one: a
        // window manager does not place the window elsewhere.
        QVERIFY(form.testAttribute(Qt::WA_Moved));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The requested place holds once the window is shown: the frame's top left is at (0, 0).
        QCOMPARE(form.frameGeometry().topLeft(), QPoint(0, 0));
    }

    void clickOnEmptyPartClearsTheSelection()
    {
        writeSetsOfEveryStatus();
        TForm1 form(env->sets());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(controls(form).ListView1->topLevelItemCount(), 6);
        QWidget* viewport = controls(form).ListView1->viewport();
        // A click at the centre of row 1's rectangle selects it; the second click, 5 pixels above
        // the viewport's bottom, falls below the six rows and clears the selection.
        QTest::mouseClick(viewport, Qt::LeftButton, {},
                          controls(form).ListView1->visualItemRect(controls(form).ListView1->topLevelItem(1)).center());
        QCOMPARE(form.SelectedIndex(), 1);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(20, viewport->height() - 5));
        QCOMPARE(form.SelectedIndex(), -1);

        // Keys select rows from the list's focus.
        controls(form).ListView1->setFocus();
        // With no selection, Down selects the first row and End the last, row 5.
        QTest::keyClick(controls(form).ListView1, Qt::Key_Down);
        QCOMPARE(form.SelectedIndex(), 0);
        QTest::keyClick(controls(form).ListView1, Qt::Key_End);
        QCOMPARE(form.SelectedIndex(), 5);
    }

    void contextMenuOpensFromMouseAndKeyboard()
    {
        writeSetsOfEveryStatus();
        TForm1 form(env->sets());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(controls(form).ListView1->topLevelItemCount(), 6);
        controls(form).ListView1->setFocus();

        // Each route is checked from a closed menu: the lambda runs the action, records whether
        // the menu became visible and hides it again.
        const auto openedBy = [&](const std::function<void()>& action) {
            action();
            const bool shown = controls(form).PopupMenu1->isVisible();
            controls(form).PopupMenu1->hide();
            return shown;
        };
        QVERIFY(openedBy([&] { QTest::keyClick(controls(form).ListView1, Qt::Key_Menu); }));
        QVERIFY(openedBy([&] { QTest::keyClick(controls(form).ListView1, Qt::Key_F10, Qt::ShiftModifier); }));
        QVERIFY(openedBy([&] {
            // A mouse-reason context event at viewport point (30, 30), with its global position
            // mapped to match, is delivered synchronously to the viewport.
            QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(30, 30),
                                    controls(form).ListView1->viewport()->mapToGlobal(QPoint(30, 30)));
            QApplication::sendEvent(controls(form).ListView1->viewport(), &click);
        }));
        // Also with no row selected, every item is enabled.
        QCOMPARE(form.SelectedIndex(), -1);
        for (QAction* a : controls(form).PopupMenu1->actions())
            QVERIFY(a->isEnabled());
    }

    void deleteKeyAsksAndRemoves()
    {
        writeSetsOfEveryStatus();
        TForm1 form(env->sets());
        form.FormActivate();

        // No selection: nothing asked.
        QTest::keyClick(controls(form).ListView1, Qt::Key_Delete);
        // Delete with no row selected opens no question at all.
        QVERIFY(shownMessages().empty());

        // Escape (No) keeps the set.
        form.SelectRow(1);
        setNextAnswer(mrNo);
        QTest::keyClick(controls(form).ListView1, Qt::Key_Delete);
        QCOMPARE(controls(form).ListView1->topLevelItemCount(), 6);
        QCOMPARE(shownMessages().back().text, QStringLiteral("Are you sure ?"));
        // The question is placed 175 to the right and 150 below the window's frame corner.
        QCOMPARE(shownMessages().back().x, form.frameGeometry().left() + 175);
        QCOMPARE(shownMessages().back().y, form.frameGeometry().top() + 150);

        // The close box (Cancel) keeps it too: nothing is deleted without a Yes.
        setNextAnswer(mrCancel);
        QTest::keyClick(controls(form).ListView1, Qt::Key_Delete);
        QCOMPARE(controls(form).ListView1->topLevelItemCount(), 6);

        // Yes removes it.
        setNextAnswer(mrYes);
        // Yes removes the selected Missing row; Red moves up to row 1 and keeps its id and icon 2.
        QTest::keyClick(controls(form).ListView1, Qt::Key_Delete);
        QCOMPARE(controls(form).ListView1->topLevelItemCount(), 5);
        QCOMPARE(controls(form).ListView1->topLevelItem(1)->text(0), QStringLiteral("Red"));
        QCOMPARE(form.SetIdAt(1), std::string("A0000000-0000-0000-0000-000000000003"));
        QCOMPARE(form.RowImageIndex(1), 2);
        const std::string file = env->readSetFile();
        // Removal erases the section from the set file, and the next set's section header is left
        // whole.
        QVERIFY(file.find("A0000000-0000-0000-0000-000000000002") == std::string::npos);
        QVERIFY(file.find("[A0000000-0000-0000-0000-000000000003]") != std::string::npos);
    }

    void aFailedRemoveKeepsTheRow()
    {
        writeSetsOfEveryStatus();
        TForm1 form(env->sets());
        form.FormActivate();
        const std::string before = env->readSetFile();
        // A set file whose mode has no write bit refuses the erasure (also for root).
        QFile::setPermissions(QString::fromStdString(env->setFile()), QFileDevice::ReadOwner);
        form.SelectRow(0);
        setNextAnswer(mrYes);
        // After Yes, the failed erasure throws Error from Removetask1Click; the list keeps its six
        // rows and the set file is byte for byte unchanged.
        QVERIFY_THROWS_EXCEPTION(Error, form.Removetask1Click());
        QCOMPARE(controls(form).ListView1->topLevelItemCount(), 6);
        QCOMPARE(form.SetIdAt(0), std::string("A0000000-0000-0000-0000-000000000001"));
        QCOMPARE(env->readSetFile(), before);
    }
};

// QTEST_MAIN creates the application and runs every private slot with init and cleanup around it;
// the .moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestForm1)
#include "main_window_test.moc"
