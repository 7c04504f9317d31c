// The run window over real files and a real set file: its controls, the
// listing, Start with its checks and date stamp, the pass and its end in every
// state, the overwrite prompt, Stop/Pause and resume, failures, closing, and
// opening an entry.
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "platform/at_exit.h"
#include "platform/files.h"
#include "ui/run/TForm4.h"
#include "ui/run/pending_list.h"
#include "ui/run/run_date.h"
#include "sets/profile_file.h"
#include "support/deep_path.h"
#include "support/file_size_limit.h"
#include "support/held_file.h"
#include "support/gui_support.h"
#include "support/set_files.h"
#include "run_window_trees.h"
#include "ui/main/TForm1.h"
#include "ui/common/dialogs.h"

using namespace arvento;
using namespace arvento::ui;
using namespace arvento::test;
using arvento::test::FileSizeLimit;
using arvento::test::GuiEnvironment;
using arvento::test::namesIn;
using arvento::test::UrlCatcher;

namespace {

// ID of the set that is never run, placed first in the set file so its stored date can be checked
// to stay untouched when the run set is stamped.
const std::string kOtherId = "B0000000-0000-0000-0000-000000000001";
// ID of the set the run window works on; with kOtherId before it in the file it is row 1 of the
// main window's list.
const std::string kRunId = "B0000000-0000-0000-0000-000000000002";
// Modification time for fixture files meant to count as older; only its order against kNew matters
// to the tests.
constexpr std::int64_t kOld = 1600000000;
// Modification time for fixture files meant to count as newer: a backup stamped kNew over a source
// stamped kOld brings up the overwrite prompt.
constexpr std::int64_t kNew = 1700000000;

// Writes a fixture file and then stamps its modification time; writing second would reset the time
// to now and break every age comparison that follows.
void file(const std::string& path, const std::string& content, std::int64_t mtime)
{
    test::writeFile(path, content);
    test::setMtime(path, mtime);
}

} // namespace

// Tests of the run window (TForm4) over real directories from RunWindowTrees: src is the source,
// dst the destination, and bak the folder the copies land in under dst.
class TestForm4 : public QObject, protected test::RunWindowTrees {
    Q_OBJECT
private:
    // Two sets; the second, the one run, is the selected row, and its values
    // are loaded as the opener loads them.
    void selectSet(const std::string& filter = "*.*", const std::string& sub = "yes")
    {
        // Both sections use CRLF line ends; the run set has no date key, so storedDate gives
        // "(none)" until a Start stamps it (checked after a refused run).
        env->writeSetFile(section(kOtherId, "setname=Other\r\nsource=/nonexistent/a\r\nsub=yes\r\nfilter=*.*\r\n"
                                            "destination=/nonexistent/b\r\ndate=01/02/2003\r\n")
                          + section(kRunId, "setname=My Docs\r\nsource=" + src + "\r\nsub=" + sub
                                                + "\r\nfilter=" + filter + "\r\ndestination=" + dst + "\r\n"));
        // The main window is kept in the fixture, so run windows opened later get it as their
        // parent and centre over it.
        mainForm = std::make_unique<TForm1>(env->sets());
        mainForm->RefreshSetList();
        mainForm->SelectRow(1);
    }

    // Reads a set's date key from disk on each call, so it sees what the window actually wrote
    // rather than any copy held in memory.
    std::string storedDate(const std::string& id)
    {
        // "(none)" can never be a stamped date text, so it marks a key that was never written.
        return ProfileFile(env->setFile()).ReadString(id, "date", "(none)");
    }

    // The remaining-data text once every listed byte is accounted: the locale's decimal point
    // between "0" and "00 MB". Before any pass, an empty list shows plain "0 MB" instead.
    static QString zeroMegabytes()
    {
        // Built from the system locale, so the comparisons hold in locales that use a comma as
        // well as a period.
        return QStringLiteral("0") + QLocale::system().decimalPoint() + QStringLiteral("00 MB");
    }

private slots:
    // Each test starts from fresh source and destination trees.
    void init() { makeTrees(); }
    // endTest belongs to RunWindowTrees; it runs after every test, including one that returned
    // early from a failed check.
    void cleanup() { endTest(); }

    // Checks the window as created, before any listing: its fixed geometry, window flags, font,
    // the placement of its labels and its tab order.
    void controlsStandAsDrawn()
    {
        selectSet();
        TForm4 form(mainForm.get(), requestFor(*mainForm));
        QCOMPARE(form.objectName(), QStringLiteral("Form4"));
        QCOMPARE(form.size(), QSize(472, 412));
        // Equal minimum and maximum sizes pin the window at 472 by 412 until a run report makes it
        // grow.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        const Qt::WindowFlags flags = form.windowFlags();
        // A tool window with customised decorations: with the close, system-menu and min/max hints
        // cleared, the window manager offers no close button of its own.
        QVERIFY((flags & Qt::WindowType_Mask) == Qt::Tool);
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint)));
        QCOMPARE(form.parentWidget(), mainForm.get());
        QCOMPARE(form.windowTitle(), QStringLiteral("My Docs"));
        QCOMPARE(controls(form).Label9->text(), QStringLiteral("My Docs"));
        // Centred over the main window.
        const QPoint offset = form.geometry().center() - mainForm->frameGeometry().center();
        // Centring is checked within 2 pixels of Manhattan distance, which allows for rounding
        // when the difference of the two sizes is odd.
        QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QString::number(offset.manhattanLength())));

        struct Expect {
            const char* name;
            QRect geometry;
            const char* text;
        } expected[] = {
            {"ListBox1", {8, 27, 456, 199}, nullptr},     {"GroupBox2", {8, 249, 456, 115}, "Stats"},
            {"ProgressBar1", {10, 32, 436, 17}, nullptr}, {"ProgressBar2", {18, 321, 436, 17}, nullptr},
            {"Button4", {8, 377, 100, 25}, "&Start"},     {"Button1", {129, 377, 100, 25}, "St&op/Pause"},
            {"Button3", {389, 377, 75, 25}, "&Close"},
        };
        for (const Expect& e : expected) {
            // Each widget is looked up by its object name, so renaming a control breaks this
            // table.
            auto* w = form.findChild<QWidget*>(QString::fromLatin1(e.name));
            QVERIFY2(w, e.name);
            QCOMPARE(w->geometry(), e.geometry);
            // Only buttons have a caption to compare; the list and the progress bars carry a null
            // text in the table.
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                QCOMPARE(b->text(), QString::fromLatin1(e.text));
        }
        // A value label stands where it was drawn, or just after its caption
        // when the caption grew past that in the window's font; what follows
        // it on its row moves with it.
        const auto placed = [](QWidget* value, QLabel* caption, int drawnLeft) {
            // besideCaption returns an empty string when the value label sits correctly, or a
            // description of what is wrong; the lambda logs that description so a failing QVERIFY
            // shows the reason.
            const QString wrong = besideCaption(value, caption, drawnLeft);
            return wrong.isEmpty() ? true : (qWarning("%s", qPrintable(wrong)), false);
        };
        QVERIFY(placed(controls(form).Label9, controls(form).Label6, 78));
        QCOMPARE(controls(form).Label9->y(), 8);
        QCOMPARE(controls(form).Label9->height(), 13);
        QCOMPARE(controls(form).Label9->geometry().right(), 458);
        QVERIFY(placed(controls(form).Label4, controls(form).Label3, 75));
        QCOMPARE(controls(form).Label4->y(), 16);
        QVERIFY(placed(controls(form).Label8, controls(form).Label7, 162));
        // How far Label8 was pushed right of its drawn left edge of 162; Label11 and Label12 on
        // the same row are expected to move by the same amount.
        const int dataShift = controls(form).Label8->x() - 162;
        QVERIFY(placed(controls(form).Label12, controls(form).Label11, 328 + dataShift));
        QCOMPARE(controls(form).Label12->y(), 92);
        // Current file and files-to-copy values start empty; only a listing fills them.
        QVERIFY(controls(form).Label4->text().isEmpty() && controls(form).Label12->text().isEmpty());
        // Labels that grow with their text keep their top-left corner.
        struct Label {
            QLabel* label;
            QPoint at;
            const char* text;
        } labels[] = {
            {controls(form).Label6, {8, 8}, "Running set :"},
            {controls(form).Label10, {178, 233}, "Double-click to open file "},
            {controls(form).Label3, {8, 16}, "Current file :"},
            {controls(form).Label5, {8, 53}, "Total process :"},
            {controls(form).Label7, {87, 92}, "Data to copy :"},
            {controls(form).Label8, {162 + dataShift, 92}, "0 MB"},
            {controls(form).Label11, {255 + dataShift, 92}, "Files to copy :"},
        };
        // Position and text are compared exactly; the width is left free because these labels grow
        // with their text.
        for (const Label& l : labels) {
            QCOMPARE(l.label->pos(), l.at);
            QCOMPARE(l.label->text(), QString::fromLatin1(l.text));
        }
        // These four belong to GroupBox2, so their geometry above is relative to the group box:
        // ProgressBar1's (10, 32) lies inside the box's rectangle.
        for (QWidget* w :
             {static_cast<QWidget*>(controls(form).Label3), static_cast<QWidget*>(controls(form).Label4),
              static_cast<QWidget*>(controls(form).ProgressBar1), static_cast<QWidget*>(controls(form).Label12)})
            QCOMPARE(w->parentWidget(), controls(form).GroupBox2);
        // ProgressBar2, the overall one, belongs to the window itself and runs on a 0 to 100
        // scale.
        QCOMPARE(controls(form).ProgressBar2->parentWidget(), &form);
        QCOMPARE(controls(form).ProgressBar2->maximum(), 100);
        QCOMPARE(controls(form).ListBox1->selectionMode(), QAbstractItemView::SingleSelection);
        // The window follows the font rule; the set name keeps its own font.
        QCOMPARE(form.font().pointSize(), 9);
        QCOMPARE(controls(form).Label9->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(controls(form).Label9->font().pointSize(), 8);
        QVERIFY(controls(form).Label9->font().bold());
        // Tab order: the list, Start, Stop/Pause, Close (the run report comes
        // after them once a pass has shown it).
        QList<QWidget*> order;
        // Walks the focus chain from the list round to the list again, keeping only widgets that
        // take Tab and are visible, which leaves out the hidden report.
        QWidget* w = controls(form).ListBox1;
        do {
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&form))
                order << w;
            w = w->nextInFocusChain();
        } while (w != controls(form).ListBox1);
        QCOMPARE(order, (QList<QWidget*> {controls(form).ListBox1, controls(form).Button4, controls(form).Button1,
                                          controls(form).Button3}));
        // Created with every button enabled; the opener changes that.
        QCOMPARE(runButtons(form), QStringLiteral("SPC"));
    }

    // A listing over two files, one in a subfolder, and one hidden file that is left out.
    void listingFillsTheListAndTheTotals()
    {
        file(src + "/big.bin", std::string(12948480, 'b'), kNew);
        file(src + "/Sub/b.txt", std::string(20, 'x'), kNew);
        file(src + "/.hidden", "h", kNew);
        selectSet();
        auto form = openWindow(true);

        QCOMPARE(pendingEntries(*form), (std::vector<std::string> {src + "/big.bin", src + "/Sub/b.txt"}));
        QCOMPARE(controls(*form).ListBox1->model()->index(1, 0).data().toString(),
                 QFile::decodeName((src + "/Sub/b.txt").c_str()));
        // The listed total, 12948500 bytes.
        const QString separator = QLocale::system().decimalPoint();
        // 12948480 + 20 = 12948500 bytes; divided by 1048576 that is about 12.349, shown with two
        // decimals as 12.35.
        QCOMPARE(controls(*form).Label8->text(), QStringLiteral("12") + separator + QStringLiteral("35 MB"));
        QCOMPARE(controls(*form).Label12->text(), QStringLiteral("2"));
        // After a listing with files to copy: Start and Close enabled, Stop/Pause disabled.
        QCOMPARE(runButtons(*form), QStringLiteral("S-C")); // ready
        QCOMPARE(controls(*form).ProgressBar2->value(), 0);
        // No busy cursor is left over from the listing.
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(form->isVisible());
    }

    // The values grow with their text; they are measured once the window
    // turns, and the rows of the list keep one line's height.
    void valuesFitTheirTextAndRowsAreOneLineHigh()
    {
        // Twelve files with long names give the value labels long texts and the list enough rows
        // to compare two of them.
        for (int i = 0; i < 12; ++i)
            file(src + "/a_file_with_a_long_name_" + std::to_string(i) + ".txt", std::string(100000, 'x'), kNew);
        selectSet();
        auto form = openWindow(true);
        QCoreApplication::processEvents(); // a turn of the event loop
        for (QLabel* label : {controls(*form).Label8, controls(*form).Label12}) {
            QVERIFY(!label->text().isEmpty());
            // After one turn of the event loop each value label has its size hint, so a longer
            // text never clips.
            QCOMPARE(label->size(), label->sizeHint());
        }
        const QRect first = controls(*form).ListBox1->visualRect(pendingOf(*form).index(0));
        const QRect second = controls(*form).ListBox1->visualRect(pendingOf(*form).index(1));
        QCOMPARE(first.height(), controls(*form).ListBox1->sizeHintForRow(0));
        // The second row begins right below the first, so no row is taller than one line.
        QCOMPARE(second.top(), first.bottom() + 1);
        // A click in the middle of the second row's rectangle hits row 1 and not a neighbour.
        QCOMPARE(controls(*form).ListBox1->indexAt(second.center()).row(), 1);
    }

    void aFilterThatSelectsNothingLeavesOnlyClose()
    {
        file(src + "/a.txt", "a", kNew);
        // "*.none" matches the only file, a.txt, not at all, so the listing is empty.
        selectSet("*.none");
        auto form = openWindow();
        QCOMPARE(pendingOf(*form).count(), 0);
        QCOMPARE(controls(*form).Label12->text(), QStringLiteral("0"));
        QCOMPARE(controls(*form).Label8->text(), QStringLiteral("0 MB"));
        // With an empty list only Close is enabled.
        QCOMPARE(runButtons(*form), QStringLiteral("--C")); // empty
    }

    void whatCouldNotBeListedIsReportedAlsoWithNothingToStart()
    {
        // A source whose only folder lies past the system's path limit: no
        // file to start with, and the report says what was left out.
        test::makeDeepChain(src);
        // The scope guard deletes the deep chain when the test ends, even if a failed check
        // returns early; the top folder's name is 250 'd' characters.
        AtExit removed([this] { test::removeDeep(src + "/" + std::string(250, 'd')); });
        selectSet();
        auto form = openWindow();
        QCOMPARE(pendingOf(*form).count(), 0);
        QCOMPARE(runButtons(*form), QStringLiteral("--C"));
        auto* label = form->findChild<QLabel*>(QStringLiteral("ReportLabel"));
        auto* list = form->findChild<QPlainTextEdit*>(QStringLiteral("ReportList"));
        QCOMPARE(label->text(), QStringLiteral("0 files backed up; 1 left out:"));
        QVERIFY(list->isVisibleTo(form.get()));
        // The report line starts with the decoded path of the folder left out and ends with the
        // reason after an em dash.
        QVERIFY(list->toPlainText().startsWith(QFile::decodeName((src + "/ddd").c_str())));
        QVERIFY(list->toPlainText().endsWith(QStringLiteral(" \u2014 the name or path is too long")));
    }

    void startCopiesEveryEntryAndStampsTheSelectedSet()
    {
        // Latin-1 bytes 0xE9 and 0xFF make a name that is not valid UTF-8; the copy must keep its
        // bytes exactly.
        const std::string odd = "caf\xe9-\xff.txt"; // not UTF-8
        file(src + "/a.txt", "new file", kNew);
        file(src + "/b.txt", "same", kNew);
        // Same size and same time as the source but different content: the backup keeps "SAME", so
        // the run compares age and size only, not the bytes.
        file(bak + "/b.txt", "SAME", kNew); // equal age and size: only accounted
        file(src + "/" + odd, "odd bytes", kNew);
        // An empty file in a subfolder: it is created, with its time kept, even though there are
        // no bytes to copy.
        file(src + "/Sub/empty", "", kNew);
        selectSet();
        auto form = openWindow();
        QCOMPARE(pendingOf(*form).count(), 4);

        // Records the overall progress value after each file the pass deals with.
        OverallPerFile overall(*form);
        QSignalSpy ended(form.get(), &TForm4::passEnded);
        const QDateTime before = QDateTime::currentDateTime();
        // The stamped date text has to equal the text for either the time read before or the time
        // read after the click, which covers a click that crosses a change of that text.
        controls(*form).Button4->click(); // the date is taken as Start is pressed
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY(ended.wait(kRunWindowWait));

        QCOMPARE(test::readFile(bak + "/a.txt"), std::string("new file"));
        QCOMPARE(platform::fileAge(bak + "/a.txt"), platform::fileAge(src + "/a.txt"));
        QCOMPARE(test::readFile(bak + "/b.txt"), std::string("SAME"));
        QCOMPARE(test::readFile(bak + "/" + odd), std::string("odd bytes"));
        QCOMPARE(test::mtimeOf(bak + "/Sub/empty"), kNew);
        QCOMPARE(namesIn(bak), (std::vector<std::string> {"Sub", "a.txt", "b.txt", odd}));

        // finished
        QCOMPARE(pendingOf(*form).count(), 0);
        QCOMPARE(controls(*form).Label12->text(), QStringLiteral("0"));
        QCOMPARE(controls(*form).ProgressBar2->value(), 100);
        // With every byte accounted, the remaining-data label shows the two-decimal zero rather
        // than the plain "0 MB".
        QCOMPARE(controls(*form).Label8->text(), zeroMegabytes());
        QCOMPARE(controls(*form).Label4->text(), QString());
        QCOMPARE(runButtons(*form), QStringLiteral("--C"));
        QCOMPARE(overall.last(), 100); // every byte listed was accounted
        // RunStarted stays true after the pass, telling the opener that Start was pressed.
        QVERIFY(form->RunStarted());
        QVERIFY(shownMessages().empty());

        // The date goes to the selected row's set, and nowhere else.
        const QString stamped = QFile::decodeName(storedDate(kRunId).c_str());
        QVERIFY2(stamped == RunDateText(before) || stamped == RunDateText(after), qPrintable(stamped));
        // The other set's stored date is unchanged, so the stamp reached only the selected set's
        // section.
        QCOMPARE(storedDate(kOtherId), std::string("01/02/2003"));
    }

    void theOverwritePromptAndItsRememberedAnswers()
    {
        // Five sources stamped older than their backups, so each one triggers the overwrite
        // prompt.
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            file(src + "/" + name, std::string("source ") + name, kOld);
            file(bak + "/" + name, std::string("newer backup ") + name, kNew);
        }
        selectSet();
        {
            auto form = openWindow();
            // Answers are used in order: a Yes, b No, c Cancel, d Yes to All; e is then copied
            // without a prompt, which is why only four boxes are shown.
            for (int answer : {mrYes, mrNo, mrCancel, mrYesToAll})
                setNextAnswer(answer);
            QVERIFY(startAndWaitForPass(*form));
            QCOMPARE(pendingOf(*form).count(), 0);
        }
        const auto& shown = shownMessages();
        QCOMPARE(shown.size(), std::size_t(4));
        for (std::size_t i = 0; i < 4; ++i) {
            QCOMPARE(shown[i].title, QStringLiteral("Warning"));
            QCOMPARE(shown[i].type, DlgType::Warning);
            // The box offers Yes, No, No to All and Yes to All; a queued Cancel still ends with
            // c's newer backup kept.
            QCOMPARE(shown[i].buttons, MsgButtons(mbYes | mbNo | mbNoToAll | mbYesToAll));
            QVERIFY(!shown[i].positioned);
        }
        // The doubled separator before the name is shown as one.
        QCOMPARE(shown[0].text, QStringLiteral("File ") + QFile::decodeName((bak + "/a").c_str())
                                    + QStringLiteral("\r\nin destination is newer than file being copied from "
                                                     "source ! Overwrite file ? "));
        // The result of those answers: a, d and e hold the source text, while b (No) and c
        // (Cancel) keep their newer backups.
        const std::pair<const char*, bool> copied[]
            = {{"a", true}, {"b", false}, {"c", false}, {"d", true}, {"e", true}};
        for (const auto& [name, isCopied] : copied)
            QCOMPARE(test::readFile(bak + "/" + name), std::string(isCopied ? "source " : "newer backup ") + name);
        // A copy made after Yes to All also takes the source's time.
        QCOMPARE(platform::fileAge(bak + "/e"), platform::fileAge(src + "/e"));

        // A later run window of the same set asks again, for the copies kept
        // and a new one: the answer was for the window in which it was given.
        file(src + "/f", "source f", kOld);
        file(bak + "/f", "newer backup f", kNew);
        clearShownMessages();
        for (int i = 0; i < 3; ++i)
            setNextAnswer(mrNo);
        auto second = openWindow();
        QVERIFY(startAndWaitForPass(*second));
        QStringList asked;
        for (const ShownMessage& m : shownMessages())
            asked << m.text.section(QStringLiteral("\r\n"), 0, 0);
        QCOMPARE(asked, (QStringList {QStringLiteral("File ") + QFile::decodeName((bak + "/b").c_str()),
                                      QStringLiteral("File ") + QFile::decodeName((bak + "/c").c_str()),
                                      QStringLiteral("File ") + QFile::decodeName((bak + "/f").c_str())}));
        QCOMPARE(test::readFile(bak + "/f"), std::string("newer backup f"));
    }

    void noToAllKeepsEveryNewerCopyOfItsWindowOnly()
    {
        for (const char* name : {"a", "b"}) {
            file(src + "/" + name, "source", kOld);
            file(bak + "/" + name, "newer backup", kNew);
        }
        selectSet();
        // A single No to All answers the first prompt and keeps both newer backups; no second box
        // is shown.
        setNextAnswer(mrNoToAll);
        {
            auto form = openWindow();
            OverallPerFile overall(*form);
            QVERIFY(startAndWaitForPass(*form));
            QCOMPARE(pendingOf(*form).count(), 0);
            QCOMPARE(controls(*form).ProgressBar2->value(), 100);
            // Both sources are 6 bytes long, so keeping a accounts 50 % and keeping b makes 100 %.
            QCOMPARE(overall.values, (std::vector<int> {50, 100})); // kept copies are accounted
        }
        QCOMPARE(shownMessages().size(), std::size_t(1));
        QCOMPARE(test::readFile(bak + "/a"), std::string("newer backup"));
        QCOMPARE(test::readFile(bak + "/b"), std::string("newer backup"));

        // The next window asks for each newer copy again.
        setNextAnswer(mrYes);
        setNextAnswer(mrNo);
        auto form = openWindow();
        QVERIFY(startAndWaitForPass(*form));
        QCOMPARE(shownMessages().size(), std::size_t(3));
        QCOMPARE(test::readFile(bak + "/a"), std::string("source"));
        QCOMPARE(test::readFile(bak + "/b"), std::string("newer backup"));
    }

    void aReadOnlyOlderCopyIsSkippedSilently()
    {
        file(src + "/ro.txt", "new content", kNew);
        file(bak + "/ro.txt", "old", kOld);
        // The older backup is made read-only, so it cannot be replaced; the pass skips it without
        // a prompt or a box.
        QCOMPARE(::chmod((bak + "/ro.txt").c_str(), 0444), 0);
        selectSet();
        auto form = openWindow();
        OverallPerFile overall(*form);
        QVERIFY(startAndWaitForPass(*form));
        QVERIFY(shownMessages().empty());
        QCOMPARE(test::readFile(bak + "/ro.txt"), std::string("old"));
        QCOMPARE(test::mtimeOf(bak + "/ro.txt"), kOld);
        QCOMPARE(pendingOf(*form).count(), 0); // dealt with, though not accounted
        // A single progress value of 0: the file was dealt with but none of its bytes were
        // accounted; the bar still reaches 100 once the list is empty.
        QCOMPARE(overall.values, std::vector<int> {0});
        // The current-file label still shows the skipped file after the pass.
        QCOMPARE(controls(*form).Label4->text(), QFile::decodeName((src + "/ro.txt").c_str()));
        QCOMPARE(controls(*form).ProgressBar2->value(), 100);
    }

    void theRunReportListsWhatThePassLeftOutBelowTheControls()
    {
        // A read-only copy kept, a link where a copy goes, a vanished source:
        // each on a line of its own with its reason, no question asked about
        // them; the controls keep their places and the window grows.
        file(src + "/a.txt", "a", kNew);
        file(src + "/gone.txt", "g", kNew);
        file(src + "/link.txt", "l", kNew);
        file(src + "/ro.txt", "new", kNew);
        file(bak + "/ro.txt", "old", kOld);
        QCOMPARE(::chmod((bak + "/ro.txt").c_str(), 0444), 0);
        file(env->dir() / "elsewhere.txt", "precious", kOld);
        QCOMPARE(::symlink((env->dir() / "elsewhere.txt").c_str(), (bak + "/link.txt").c_str()), 0);
        selectSet();
        auto form = openWindow();
        const QRect start = controls(*form).Button4->geometry();
        auto* label = form->findChild<QLabel*>(QStringLiteral("ReportLabel"));
        auto* list = form->findChild<QPlainTextEdit*>(QStringLiteral("ReportList"));
        QVERIFY(label && list);
        QVERIFY(!label->isVisibleTo(form.get()) && !list->isVisibleTo(form.get()));
        // Removed after the listing, so the pass finds a listed source gone.
        test::removeTree(src + "/gone.txt");
        // Answers the single box that the vanished source brings up.
        setNextAnswer(mrOk);
        QVERIFY(startAndWaitForPass(*form));

        QCOMPARE(shownMessages().size(), std::size_t(1)); // the vanished source's box, as before
        QCOMPARE(label->text(), QStringLiteral("1 file backed up; 3 left out:"));
        const QString dash = QStringLiteral(" \u2014 ");
        QCOMPARE(list->toPlainText(),
                 QFile::decodeName((src + "/gone.txt").c_str()) + dash + QStringLiteral("vanished from the source\n")
                     + QFile::decodeName((src + "/link.txt").c_str()) + dash
                     + QStringLiteral("a link stands in the destination\n")
                     + QFile::decodeName((src + "/ro.txt").c_str()) + dash + QStringLiteral("read-only copy kept"));
        QVERIFY(label->isVisibleTo(form.get()) && list->isVisibleTo(form.get()));
        QVERIFY(list->isReadOnly());
        QCOMPARE(list->focusPolicy(), Qt::StrongFocus);
        QVERIFY(list->textInteractionFlags() & Qt::TextSelectableByKeyboard);
        QCOMPARE(list->accessibleName(), QStringLiteral("Files left out"));
        QCOMPARE(test::readFile(env->dir() / "elsewhere.txt"), std::string("precious"));
        // Below the controls as drawn, which stay where they were.
        QCOMPARE(controls(*form).Button4->geometry(), start);
        // The report starts at or below 412, the drawn height, so the controls above keep their
        // places and the window grows downward only.
        QVERIFY(label->geometry().top() >= 412);
        QVERIFY(form->height() >= list->geometry().bottom());
        QCOMPARE(form->width(), 472);
        // FilesLeftOut matches the three report lines.
        QCOMPARE(form->FilesLeftOut(), 3);
    }

    void aPassThatLeavesNothingOutSaysHowManyFilesItBackedUp()
    {
        file(src + "/a.txt", "a", kNew);
        file(src + "/b.txt", "b", kNew);
        selectSet();
        auto form = openWindow();
        QVERIFY(startAndWaitForPass(*form));
        auto* label = form->findChild<QLabel*>(QStringLiteral("ReportLabel"));
        auto* list = form->findChild<QPlainTextEdit*>(QStringLiteral("ReportList"));
        QCOMPARE(label->text(), QStringLiteral("2 files backed up"));
        QVERIFY(label->isVisibleTo(form.get()));
        QVERIFY(!list->isVisibleTo(form.get()));
        QCOMPARE(form->FilesLeftOut(), 0);
    }

    void aSourceDeletedAfterListingIsReportedAndPassedOver()
    {
        file(src + "/a.txt", "0123456789", kNew);
        file(src + "/b.txt", "0123456789", kNew);
        selectSet();
        auto form = openWindow();
        // Removed after the listing, so a.txt is in the list but missing when the pass reaches it.
        test::removeTree(src + "/a.txt");
        setNextAnswer(mrOk);
        std::vector<int> overall;
        // The overall bar's value is recorded after each file; a's skip accounts nothing (0), and
        // b's 10 of the 20 listed bytes gives 50.
        onEachFile(*form, [&] { overall.push_back(controls(*form).ProgressBar2->value()); });
        QVERIFY(startAndWaitForPass(*form));

        QCOMPARE(shownMessages().size(), std::size_t(1));
        QCOMPARE(shownMessages()[0].title, QStringLiteral("Information"));
        QCOMPARE(shownMessages()[0].type, DlgType::Information);
        QCOMPARE(shownMessages()[0].text, QFile::decodeName(("File " + src
                                                             + "/a.txt\r\n does not exist anymore on "
                                                               "source ! Skipping ...")
                                                                .c_str()));
        QCOMPARE(overall, (std::vector<int> {0, 50})); // below 100 until the list is empty
        QCOMPARE(controls(*form).ProgressBar2->value(), 100);
        QCOMPARE(pendingOf(*form).count(), 0);
        QVERIFY(!test::exists(bak + "/a.txt"));
        QCOMPARE(test::readFile(bak + "/b.txt"), std::string("0123456789"));
    }

    void aSourceThatGrewAfterListing()
    {
        file(src + "/a.txt", "0123456789", kNew);
        selectSet();
        auto form = openWindow();
        // After the listing the source grows from 10 to 5000 bytes and gets a later time; the pass
        // copies the whole new content.
        file(src + "/a.txt", std::string(5000, 'g'), kNew + 10);
        QString remaining;
        onEachFile(*form, [&] { remaining = controls(*form).Label8->text(); });
        QVERIFY(startAndWaitForPass(*form));
        // More bytes were copied than were listed, and the remaining data shows the two-decimal
        // zero.
        QCOMPARE(remaining, zeroMegabytes()); // 4990 bytes more than listed were copied
        QCOMPARE(controls(*form).ProgressBar2->value(), 100);
        QCOMPARE(test::readFile(bak + "/a.txt").size(), std::size_t(5000));
    }

    void stopAfterTheFirstFileThenResume()
    {
        for (const char* name : {"a", "b", "c"})
            file(src + "/" + name, name, kNew);
        selectSet();
        auto form = openWindow();
        // The pass is held as it opens a, the file in hand, while Stop/Pause is pressed.
        HeldFile held(src + "/a", HeldFile::Access::Open, 1);
        if (!held.ok())
            QSKIP("a file's opening cannot be held here (fanotify needs CAP_SYS_ADMIN)");
        auto overall = std::make_unique<OverallPerFile>(*form);
        QSignalSpy ended(form.get(), &TForm4::passEnded);
        controls(*form).Button4->click();
        QVERIFY(
            QTest::qWaitFor([&] { return held.holding() && controls(*form).Button1->isEnabled(); }, kRunWindowWait));
        controls(*form).Button1->click(); // Stop/Pause
        const QString during = runButtons(*form);
        controls(*form).Button4->click(); // Start again at once: must not start a second pass
        held.release();
        // The signal may already have been recorded while the hold was released; a wait alone
        // would look only for a new emission.
        QVERIFY(!ended.isEmpty() || ended.wait(kRunWindowWait));

        QCOMPARE(during, QStringLiteral("S--")); // stopping
        QCOMPARE(overall->values.size(), std::size_t(1)); // the file in hand only
        // The pass stops after the file in hand: a is copied, while b and c stay listed in order.
        QCOMPARE(pendingEntries(*form), (std::vector<std::string> {src + "/b", src + "/c"}));
        QVERIFY(test::exists(bak + "/a"));
        QVERIFY(!test::exists(bak + "/b"));
        QCOMPARE(runButtons(*form), QStringLiteral("S-C")); // paused
        QCOMPARE(controls(*form).Label12->text(), QStringLiteral("2"));
        QCOMPARE(ended.count(), 1);

        // Resuming checks and stamps again and goes on from the top.
        {
            ProfileFile set(env->setFile());
            set.WriteString(kRunId, "date", "marker");
        }
        // A fresh recorder, so only the resumed pass's values are compared.
        overall = std::make_unique<OverallPerFile>(*form);
        QVERIFY(startAndWaitForPass(*form));
        QCOMPARE(pendingOf(*form).count(), 0);
        QCOMPARE(test::readFile(bak + "/c"), std::string("c"));
        QVERIFY(storedDate(kRunId) != "marker");
        QCOMPARE(runButtons(*form), QStringLiteral("--C")); // finished
        // The accounting goes on from the first pass: 2, then 3 of the 3 bytes.
        QCOMPARE(overall->values, (std::vector<int> {67, 100}));
    }

    void aBackupDirectoryThatCannotBeMadeHaltsThePass()
    {
        file(src + "/a.txt", "a", kNew);
        file(src + "/Sub/b.txt", "b", kNew);
        // A regular file takes the backup folder's path, so the folder cannot be created.
        test::writeFile(bak, "a file where the backup folder belongs");
        selectSet();
        auto form = openWindow();
        setNextAnswer(mrOk);
        QVERIFY(startAndWaitForPass(*form));

        QCOMPARE(shownMessages().size(), std::size_t(1));
        QCOMPARE(shownMessages()[0].title, QStringLiteral("Arvento 2.3"));
        QCOMPARE(shownMessages()[0].type, DlgType::Custom);
        QCOMPARE(shownMessages()[0].text,
                 QFile::decodeName(("I can't create directory :" + bak + "/\r\nProcess aborted !").c_str()));
        QCOMPARE(pendingOf(*form).count(), 2);
        QCOMPARE(runButtons(*form), QStringLiteral("-PC")); // halted
        // The pass halts before any file, so nothing is accounted and both entries stay listed.
        QCOMPARE(controls(*form).ProgressBar2->value(), 0); // nothing accounted

        // Halted -> paused by Stop/Pause.
        controls(*form).Button1->click();
        QCOMPARE(runButtons(*form), QStringLiteral("S-C"));
    }

    void aCopyTooLargeForTheDriveIsSkippedAndThePassGoesOn()
    {
        // "File too large" is the copy's own: it is skipped without a message box
        // and not accounted, the old copy stays, and the pass goes on. (A
        // failing destination, a full disk, ends the pass: see the process
        // fault tests.)
        const std::string oldCopy = "the previous good backup copy";
        file(src + "/big.bin", std::string(100000, 'n'), kNew);
        file(bak + "/big.bin", oldCopy, kOld);
        file(src + "/z.txt", "z", kNew);
        selectSet();
        auto form = openWindow();
        OverallPerFile overall(*form);
        {
            // The limit lasts only for the pass: big.bin's 100000 bytes are over the 10000 given,
            // z.txt's single byte is under it.
            FileSizeLimit limit(10000);
            QVERIFY(startAndWaitForPass(*form));
        }
        QCOMPARE(shownMessages().size(), std::size_t(0));
        QCOMPARE(pendingOf(*form).count(), 0);
        QCOMPARE(runButtons(*form), QStringLiteral("--C")); // finished
        // Only z.txt's byte is accounted: 0 % of the 100001 bytes listed.
        QCOMPARE(overall.values, (std::vector<int> {0, 0}));
        QCOMPARE(test::readFile(bak + "/big.bin"), oldCopy);
        QCOMPARE(test::mtimeOf(bak + "/big.bin"), kOld);
        QCOMPARE(test::readFile(bak + "/z.txt"), std::string("z"));
        QCOMPARE(namesIn(bak), (std::vector<std::string> {"big.bin", "z.txt"}));
    }

    void aFailedFlushAtTheEndOfThePassIsReported()
    {
        // An empty source file, so the run needs no space and reaches the pass.
        file(src + "/empty", "", kNew); // nothing to copy, so the free-space check passes
        selectSet();
        auto form = openWindow();
        test::removeTree(dst);
        // The destination is replaced by a regular file after the listing: creating the backup
        // folder fails first, and then the write at the end of the pass fails as well.
        test::writeFile(dst, "the destination is gone");
        // Two answers for the two boxes that follow.
        setNextAnswer(mrOk);
        setNextAnswer(mrOk);
        QVERIFY(startAndWaitForPass(*form));

        QCOMPARE(shownMessages().size(), std::size_t(2));
        QVERIFY(shownMessages()[0].text.startsWith(QStringLiteral("I can't create directory :")));
        QCOMPARE(shownMessages()[1].title, QStringLiteral("Arvento 2.3"));
        QCOMPARE(shownMessages()[1].type, DlgType::Error);
        QCOMPARE(shownMessages()[1].text,
                 QFile::decodeName(("Unable to write to " + dst + ": Not a directory.").c_str()));
        QCOMPARE(runButtons(*form), QStringLiteral("-PC")); // halted, Close enabled again
    }

    void notEnoughFreeSpaceRefusesTheRun()
    {
        // A sparse file far larger than the disk the test runs on holds.
        file(src + "/a.txt", "a", kNew);
        // A sparse length of 2^43 bytes, 8 TiB, takes no real space but is far above the free
        // space of the destination.
        if (::truncate((src + "/a.txt").c_str(), std::int64_t(1) << 43) != 0)
            QSKIP("no sparse file of 8 TiB here");
        selectSet();
        auto form = openWindow();
        setNextAnswer(mrOk);
        QVERIFY(startAndWaitForPass(*form));

        QCOMPARE(shownMessages().size(), std::size_t(1));
        const ShownMessage& box = shownMessages()[0];
        QCOMPARE(box.title, QStringLiteral("Error"));
        QCOMPARE(box.type, DlgType::Error);
        QCOMPARE(box.text, QStringLiteral("Not enough space on destionation drive !"));
        QCOMPARE(box.buttons, MsgButtons(mbOK));
        QVERIFY(box.positioned);
        // The box is placed through the main window's MessageLeft and MessageTop with 150, not
        // centred by default.
        QCOMPARE(box.x, mainForm->MessageLeft(150));
        QCOMPARE(box.y, mainForm->MessageTop(150));
        QCOMPARE(runButtons(*form), QStringLiteral("S-C")); // as it was, Start enabled again
        QVERIFY(form->RunStarted());
        // The refusal comes before the stamp: no date is written and the backup folder is never
        // made.
        QCOMPARE(storedDate(kRunId), std::string("(none)"));
        QCOMPARE(pendingOf(*form).count(), 1);
        QVERIFY(!test::exists(bak));
    }

    void aFailedDateStampLeavesOnlyClose()
    {
        file(src + "/a.txt", "a", kNew);
        selectSet();
        // A regular file named blocker makes blocker/arvento.ini a path that cannot be written,
        // because its parent is not a directory.
        test::writeFile(env->dir() / "blocker", "x");
        const std::string unwritable = env->dir() / "blocker/arvento.ini";
        const SetFileLocation there(unwritable);
        // The window is given that location, so the date stamp fails while the set itself was
        // loaded from the real set file.
        auto form = openWindow(false, &there);
        setNextAnswer(mrOk);
        QVERIFY(startAndWaitForPass(*form));

        QCOMPARE(shownMessages().size(), std::size_t(1));
        QCOMPARE(shownMessages()[0].type, DlgType::Error);
        QCOMPARE(shownMessages()[0].text, QString::fromStdString("Unable to write to " + unwritable + "."));
        // After a failed stamp only Close is left; nothing is copied and the entry stays listed.
        QCOMPARE(runButtons(*form), QStringLiteral("--C")); // stamp failed
        QVERIFY(!test::exists(bak));
        QCOMPARE(pendingOf(*form).count(), 1);
    }

    void anotherEntrySelectedDuringThePassHaltsItAfterNTurns()
    {
        for (const char* name : {"a", "b", "c"})
            file(src + "/" + name, "12345", kNew);
        selectSet();
        auto form = openWindow();
        // The user selects another entry while a, the file in hand, is held.
        HeldFile held(src + "/a", HeldFile::Access::Open, 1);
        if (!held.ok())
            QSKIP("a file's opening cannot be held here (fanotify needs CAP_SYS_ADMIN)");
        QSignalSpy ended(form.get(), &TForm4::passEnded);
        controls(*form).Button4->click();
        QVERIFY(
            QTest::qWaitFor([&] { return held.holding() && controls(*form).Button1->isEnabled(); }, kRunWindowWait));
        // Selects c, the third row, while a is held; when the pass goes on, it halts after a few
        // more turns.
        controls(*form).ListBox1->setCurrentIndex(pendingOf(*form).index(2));
        held.release();
        QVERIFY(!ended.isEmpty() || ended.wait(kRunWindowWait));
        // a was dealt with twice (copied, then accounted again), b once; c is
        // left, and all 15 bytes listed are accounted.
        QCOMPARE(pendingEntries(*form), std::vector<std::string> {src + "/c"});
        QCOMPARE(test::readFile(bak + "/a"), std::string("12345"));
        QCOMPARE(controls(*form).ProgressBar2->value(), 100);
        QCOMPARE(controls(*form).Label8->text(), zeroMegabytes());
        QCOMPARE(runButtons(*form), QStringLiteral("-PC")); // halted
    }

    void closingOnlyWhileCloseIsEnabled()
    {
        for (const char* name : {"a", "b"})
            file(src + "/" + name, name, kNew);
        selectSet();
        // The three ways of closing are each tried against a fresh window.
        enum Way { Escape, WindowManager, CloseButton };
        for (Way way : {Escape, WindowManager, CloseButton}) {
            auto form = openWindow(true);
            // Closed every way while a, the file in hand, is held.
            HeldFile held(src + "/a", HeldFile::Access::Open, 1);
            if (!held.ok())
                QSKIP("a file's opening cannot be held here (fanotify needs CAP_SYS_ADMIN)");
            QSignalSpy ended(form.get(), &TForm4::passEnded);
            controls(*form).Button4->click();
            QVERIFY(QTest::qWaitFor([&] { return held.holding() && controls(*form).Button1->isEnabled(); },
                                    kRunWindowWait));
            controls(*form).Button1->click();
            QTest::keyClick(form.get(), Qt::Key_Escape);
            form->close();
            QVERIFY(form->isVisible());
            held.release();
            QVERIFY(!ended.isEmpty() || ended.wait(kRunWindowWait));
            QCOMPARE(runButtons(*form), QStringLiteral("S-C")); // paused
            QCOMPARE(pendingEntries(*form), std::vector<std::string> {src + "/b"});
            switch (way) {
            case Escape:
                QTest::keyClick(form.get(), Qt::Key_Escape);
                break;
            case WindowManager:
                form->close();
                break;
            case CloseButton:
                controls(*form).Button3->click();
                break;
            }
            // Once paused, with Close enabled, each of the three ways hides the window.
            QVERIFY(!form->isVisible());
            // Clears the backup, so the next round copies a again and the hold on its opening can
            // take hold.
            test::removeTree(bak);
        }
    }

    void doubleClickOpensTheSelectedEntry()
    {
        // A Latin-1 byte and a space in the name; the URL must carry them as %E9 and %20.
        const std::string odd = "caf\xe9 x.txt";
        file(src + "/" + odd, "x", kNew);
        file(src + "/plain.txt", "x", kNew);
        selectSet();
        UrlCatcher catcher;
        // File URLs go to the catcher's open slot instead of starting a program.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        auto form = openWindow(true);
        QWidget* viewport = controls(*form).ListBox1->viewport();

        const QRect first = controls(*form).ListBox1->visualRect(pendingOf(*form).index(0));
        // Double-clicks the middle of the first row, which is the odd name.
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, first.center());
        // Bytes that are not valid text still name the same file.
        QTRY_COMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls[0].toEncoded(),
                 QByteArray("file://") + QByteArray::fromStdString(src + "/" + odd).toPercentEncoding("/"));
        QVERIFY(catcher.urls[0].toEncoded().contains("caf%E9%20x.txt"));

        // The empty part of the list, with nothing selected: nothing happens.
        controls(*form).ListBox1->clearSelection();
        // A point near the bottom of the viewport, below the two rows, with nothing selected.
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(viewport->width() / 2, viewport->height() - 3));
        QCoreApplication::processEvents();
        QCOMPARE(catcher.urls.size(), 1);
        // Removes the handler so later tests open no URLs through the catcher.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    void theOpenerShowsItModallyAndTellsWhetherStartWasPressed()
    {
        file(src + "/a.txt", "a", kNew);
        selectSet();
        // Runs once without and once with Start, to check the value the opener returns in both
        // cases.
        for (bool pressStart : {false, true}) {
            QString whenListed;
            bool modal = false;
            // The callback runs when the modal run window has finished listing, and it closes the
            // window itself so that OpenRunWindow returns.
            test::OnNextModalWhen(
                [](QWidget* w) {
                    auto* form = qobject_cast<TForm4*>(w);
                    return form && listed(form);
                },
                [&](QWidget* w) {
                    auto* form = qobject_cast<TForm4*>(w);
                    modal = form->isModal();
                    whenListed = runButtons(*form);
                    if (pressStart)
                        QVERIFY(startAndWaitForPass(*form));
                    controls(*form).Button3->click();
                });
            // The opener's started flag equals whether Start was pressed in the window.
            QCOMPARE(OpenRunWindow(mainForm.get(), requestFor(*mainForm)).started, pressStart);
            QVERIFY(modal);
            QCOMPARE(whenListed, QStringLiteral("S-C"));
            QCOMPARE(test::exists(bak + "/a.txt"), pressStart);
            // No TForm4 is left as a child of the main window once the opener returns.
            QVERIFY(mainForm->findChildren<TForm4*>().isEmpty()); // released
        }
    }
};

// Generates main, which creates the application and runs every private slot of TestForm4.
QTEST_MAIN(TestForm4)
#include "run_window_test.moc"
