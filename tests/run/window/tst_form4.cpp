// The run window over real files and a real set file: its controls, the
// listing, Start with its checks and date stamp, the pass and its end in every
// state, the overwrite prompt, Stop/Pause and resume, failures, closing, and
// opening an entry.
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "platform/files.h"
#include "run/run_values.h"
#include "run/window/TForm4.h"
#include "run/window/pending_list.h"
#include "run/window/run_date.h"
#include "scan/shared_values.h"
#include "sets/profile_file.h"
#include "sets/set_file.h"
#include "support/file_size_limit.h"
#include "support/gui_support.h"
#include "run_window_trees.h"
#include "ui/TForm1.h"
#include "ui/dialogs.h"

using namespace arvento;
using namespace arvento::ui;
using arvento::test::FileSizeLimit;
using arvento::test::GuiEnvironment;
using arvento::test::namesIn;
using arvento::test::UrlCatcher;

namespace {

// Two sets are written. kRunId is the one the window runs, and kOtherId is there to show that
// stamping touches no other section.
const std::string kOtherId = "B0000000-0000-0000-0000-000000000001";
const std::string kRunId = "B0000000-0000-0000-0000-000000000002";
// Only the order matters: a backup stamped kNew is newer than a source stamped kOld.
constexpr std::int64_t kOld = 1600000000;
constexpr std::int64_t kNew = 1700000000;

// Builds a set file section header ending in CR LF. The body has to bring its own CR LF–ended key
// lines.
std::string section(const std::string& id, const std::string& body)
{
    return "[" + id + "]\r\n" + body;
}

void file(const std::string& path, const std::string& content, std::int64_t mtime)
{
    test::writeFile(path, content);
    test::setMtime(path, mtime);
}

} // namespace

// init and cleanup give each test slot its own trees, environment and cleared process-wide answers
// through RunWindowTrees.
class TestForm4 : public QObject, protected test::RunWindowTrees {
    Q_OBJECT
private:
    // The main window is the run window's owner and parent. It is made in selectSet and released
    // in cleanup before the trees are removed.
    std::unique_ptr<TForm1> mainForm;

    // Two sets; the second, the one run, is the selected row, and its values
    // are loaded as the opener loads them.
    void selectSet(const std::string& filter = "*.*", const std::string& sub = "yes")
    {
        // The other set comes first, so the run set is row 1, the one that SelectRow picks. The
        // window title "My Docs" checked in controlsStandAsDrawn confirms that row.
        env->writeSetFile(section(kOtherId, "setname=Other\r\nsource=/nonexistent/a\r\nsub=yes\r\nfilter=*.*\r\n"
                                            "destination=/nonexistent/b\r\ndate=01/02/2003\r\n")
                          + section(kRunId, "setname=My Docs\r\nsource=" + src + "\r\nsub=" + sub + "\r\nfilter="
                                                + filter + "\r\ndestination=" + dst + "\r\n"));
        mainForm = std::make_unique<TForm1>();
        mainForm->RefreshSetList();
        mainForm->SelectRow(1);
        // These process-wide values are set the way the opener loads them. RunStarted is reset so
        // a test can tell whether Start set it.
        CurrentSource = src;
        CurrentDestination = dst;
        CurrentFilter = filter;
        CurrentSubdirs = sub;
        RunStarted = 0;
    }

    // Created and listed as the opener and the window's showing do it.
    std::unique_ptr<TForm4> openWindow(bool show = false)
    {
        // Disabling Start and Stop/Pause mirrors the opener. Whatever they show afterwards is set
        // by the listing.
        auto form = std::make_unique<TForm4>(*mainForm);
        form->Button1->setEnabled(false);
        form->Button4->setEnabled(false);
        // Failures to expose or list only warn. The comparisons that follow are what fail the
        // test.
        if (show) {
            form->show();
            if (!QTest::qWaitForWindowExposed(form.get()))
                qWarning("window not exposed");
            if (!QTest::qWaitFor([&] { return form->Listed(); }, 10000))
                qWarning("listing did not finish");
        } else {
            // Without showing, FormActivate runs the listing directly. Callers read Pending right
            // after, so the listing is expected to have finished when this returns.
            form->FormActivate();
        }
        return form;
    }

    // "(none)" is the default, so a missing date key is distinguishable from any stamped value.
    std::string storedDate(const std::string& id)
    {
        return ProfileFile(setFilePath()).ReadString(id, "date", "(none)");
    }

    // Start, Stop/Pause, Close.
    static QString buttons(const TForm4& form)
    {
        // Three-letter state code: S when Start is enabled, P when Stop/Pause is, C when Close is,
        // '-' for a disabled button. The tests use "S-C" for ready or paused, "--C" for empty or
        // finished, "-PC" for halted and "S--" for stopping.
        return QString::fromLatin1("%1%2%3")
            .arg(form.Button4->isEnabled() ? 'S' : '-')
            .arg(form.Button1->isEnabled() ? 'P' : '-')
            .arg(form.Button3->isEnabled() ? 'C' : '-');
    }

    // "0.00 MB" in the system's decimal point, which is what remains once a pass has copied
    // everything. An empty listing shows a plain "0 MB" instead.
    static QString zeroMegabytes() { return QStringLiteral("0") + QLocale::system().decimalPoint() + QStringLiteral("00 MB"); }

    static std::vector<std::string> entries(const TForm4& form)
    {
        std::vector<std::string> out;
        for (int i = 0; i < form.Pending().count(); ++i)
            out.push_back(form.Pending().entry(i));
        return out;
    }

private slots:
    void init()
    {
        makeTrees();
    }
    void cleanup()
    {
        // Every queued dialog answer must have been used, so a test that queues more answers than
        // boxes appear fails here.
        QCOMPARE(pendingAnswers(), 0);
        mainForm.reset();
        removeTrees();
    }

    void controlsStandAsDrawn()
    {
        selectSet();
        TForm4 form(*mainForm);
        QCOMPARE(form.objectName(), QStringLiteral("Form4"));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(form.size(), QSize(472, 412));
        QCOMPARE(form.minimumSize(), form.maximumSize());
        const Qt::WindowFlags flags = form.windowFlags();
        // A tool window with customized decorations and no close, system menu or min/max buttons.
        QVERIFY((flags & Qt::WindowType_Mask) == Qt::Tool);
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint)));
        QCOMPARE(form.parentWidget(), mainForm.get());
        QCOMPARE(form.windowTitle(), QStringLiteral("My Docs"));
        QCOMPARE(form.Label9->text(), QStringLiteral("My Docs"));
        // Centred over the main window.
        const QPoint offset = form.geometry().center() - mainForm->frameGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QString::number(offset.manhattanLength())));

        struct Expect {
            const char* name;
            QRect geometry;
            const char* text;
        } expected[] = {
            {"ListBox1", {8, 27, 456, 199}, nullptr},
            {"GroupBox2", {8, 249, 456, 115}, "Stats"},
            {"ProgressBar1", {10, 32, 436, 17}, nullptr},
            {"ProgressBar2", {18, 321, 436, 17}, nullptr},
            {"Button4", {8, 377, 100, 25}, "&Start"},
            {"Button1", {129, 377, 100, 25}, "St&op/Pause"},
            {"Button3", {389, 377, 75, 25}, "&Close"},
        };
        for (const Expect& e : expected) {
            auto* w = form.findChild<QWidget*>(QString::fromLatin1(e.name));
            QVERIFY2(w, e.name);
            QCOMPARE(w->geometry(), e.geometry);
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                QCOMPARE(b->text(), QString::fromLatin1(e.text));
        }
        // A value label stands where it was drawn, or just after its caption
        // when the caption grew past that in the window's font.
        const auto valueX = [](QLabel* caption, int drawn) { return std::max(drawn, caption->geometry().right() + 7); };
        QCOMPARE(form.Label9->geometry(), QRect(valueX(form.Label6, 78), 8, 459 - valueX(form.Label6, 78), 13));
        // How far Label7's growth pushed its value to the right. The later labels on that row move
        // by the same amount. Example: Label7 ending at 160 gives max(162, 167) − 162 = 5.
        const int dataShift = valueX(form.Label7, 162) - 162;
        // Labels that grow with their text keep their top-left corner.
        struct Label {
            QLabel* label;
            QPoint at;
            const char* text;
        } labels[] = {
            {form.Label6, {8, 8}, "Running set :"},  {form.Label10, {178, 233}, "Double-click to open file "},
            {form.Label3, {8, 16}, "Current file :"}, {form.Label4, {valueX(form.Label3, 75), 16}, ""},
            {form.Label5, {8, 53}, "Total process :"}, {form.Label7, {87, 92}, "Data to copy :"},
            {form.Label8, {162 + dataShift, 92}, "0 MB"}, {form.Label11, {255 + dataShift, 92}, "Files to copy :"},
            {form.Label12, {valueX(form.Label11, 328 + dataShift), 92}, ""},
        };
        for (const Label& l : labels) {
            QCOMPARE(l.label->pos(), l.at);
            QCOMPARE(l.label->text(), QString::fromLatin1(l.text));
        }
        // These widgets are children of the Stats group box, so their positions are relative to
        // it. The overall bar belongs to the window.
        for (QWidget* w : {static_cast<QWidget*>(form.Label3), static_cast<QWidget*>(form.Label4),
                           static_cast<QWidget*>(form.ProgressBar1), static_cast<QWidget*>(form.Label12)})
            QCOMPARE(w->parentWidget(), form.GroupBox2);
        QCOMPARE(form.ProgressBar2->parentWidget(), &form);
        QCOMPARE(form.ProgressBar2->maximum(), 100);
        QCOMPARE(form.ListBox1->selectionMode(), QAbstractItemView::SingleSelection);
        // The window follows the font rule; the set name keeps its own font.
        QCOMPARE(form.font().pointSize(), 9);
        QCOMPARE(form.Label9->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(form.Label9->font().pointSize(), 8);
        QVERIFY(form.Label9->font().bold());
        // Tab order: the list, Start, Stop/Pause, Close.
        QList<QWidget*> order;
        // Walks once around the focus chain from the list and keeps only the widgets that take Tab
        // focus.
        QWidget* w = form.ListBox1;
        do {
            if (w->focusPolicy() & Qt::TabFocus)
                order << w;
            w = w->nextInFocusChain();
        } while (w != form.ListBox1);
        QCOMPARE(order, (QList<QWidget*> {form.ListBox1, form.Button4, form.Button1, form.Button3}));
        // Created with every button enabled; the opener changes that.
        QCOMPARE(buttons(form), QStringLiteral("SPC"));
    }

    void listingFillsTheListAndTheTotals()
    {
        // Sizes chosen for the totals: 12948480 + 20 = 12948500 bytes. At 1048576 bytes per MB
        // that is about 12.349, shown as "12.35 MB".
        file(src + "/big.bin", std::string(12948480, 'b'), kNew);
        file(src + "/Sub/b.txt", std::string(20, 'x'), kNew);
        // The hidden file is left out of both the list and the totals.
        file(src + "/.hidden", "h", kNew);
        selectSet();
        StopRequested = 0;
        auto form = openWindow(true);

        QCOMPARE(entries(*form), (std::vector<std::string> {src + "/big.bin", src + "/Sub/b.txt"}));
        // The row's text is the path decoded with QFile::decodeName, the same decoding the window
        // uses for display.
        QCOMPARE(form->ListBox1->model()->index(1, 0).data().toString(), QFile::decodeName((src + "/Sub/b.txt").c_str()));
        QCOMPARE(TotalBytes, 12948500.0);
        QCOMPARE(BytesToCopy, 12948500.0);
        QCOMPARE(BytesDone, 0.0);
        const QString separator = QLocale::system().decimalPoint();
        QCOMPARE(form->Label8->text(), QStringLiteral("12") + separator + QStringLiteral("35 MB"));
        QCOMPARE(form->Label12->text(), QStringLiteral("2"));
        // After listing, Start is offered, Stop/Pause is not, and no busy cursor is left behind.
        QCOMPARE(buttons(*form), QStringLiteral("S-C")); // ready
        QCOMPARE(form->ProgressBar2->value(), 0);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(form->isVisible());
    }

    // The values grow with their text; they are measured once the window
    // turns, and the rows of the list keep one line's height.
    void valuesFitTheirTextAndRowsAreOneLineHigh()
    {
        // Twelve long-named files give the value labels non-trivial text and the list several
        // rows.
        for (int i = 0; i < 12; ++i)
            file(src + "/a_file_with_a_long_name_" + std::to_string(i) + ".txt", std::string(100000, 'x'), kNew);
        selectSet();
        auto form = openWindow(true);
        // Label sizes are checked only after one event-loop turn, when the labels are measured.
        QCoreApplication::processEvents(); // a turn of the event loop
        for (QLabel* label : {form->Label8, form->Label12}) {
            QVERIFY(!label->text().isEmpty());
            QCOMPARE(label->size(), label->sizeHint());
        }
        const QRect first = form->ListBox1->visualRect(form->Pending().index(0));
        const QRect second = form->ListBox1->visualRect(form->Pending().index(1));
        // Each row is one line high and rows follow each other directly, so a hit on the second
        // row's centre lands on row 1.
        QCOMPARE(first.height(), form->ListBox1->sizeHintForRow(0));
        QCOMPARE(second.top(), first.bottom() + 1);
        QCOMPARE(form->ListBox1->indexAt(second.center()).row(), 1);
    }

    void aFilterThatSelectsNothingLeavesOnlyClose()
    {
        file(src + "/a.txt", "a", kNew);
        // A filter that matches nothing leaves the list empty.
        selectSet("*.none");
        auto form = openWindow();
        QCOMPARE(form->Pending().count(), 0);
        QCOMPARE(form->Label12->text(), QStringLiteral("0"));
        QCOMPARE(form->Label8->text(), QStringLiteral("0 MB"));
        QCOMPARE(buttons(*form), QStringLiteral("--C")); // empty
    }

    void startCopiesEveryEntryAndStampsTheSelectedSet()
    {
        // A file name that is not valid UTF-8. Backups must keep its raw bytes, as namesIn
        // compares byte strings.
        const std::string odd = "caf\xe9-\xff.txt"; // not UTF-8
        file(src + "/a.txt", "new file", kNew);
        file(src + "/b.txt", "same", kNew);
        // Same age and size as the source, so the backup is left as it is, yet its bytes count as
        // done. BytesDone still reaches TotalBytes.
        file(bak + "/b.txt", "SAME", kNew); // equal age and size: only accounted
        file(src + "/" + odd, "odd bytes", kNew);
        // A zero-length file in a subfolder still gets its folder made and its time copied.
        file(src + "/Sub/empty", "", kNew);
        selectSet();
        auto form = openWindow();
        QCOMPARE(form->Pending().count(), 4);

        // The click returns only after the whole pass, as the checks right after it show.
        // Bracketing it with two clock readings lets the stamp match either second if a second
        // boundary is crossed during the pass.
        const QDateTime before = QDateTime::currentDateTime();
        form->Button4->click();
        const QDateTime after = QDateTime::currentDateTime();

        QCOMPARE(test::readFile(bak + "/a.txt"), std::string("new file"));
        // The copy keeps the source's modification time.
        QCOMPARE(platform::fileAge(bak + "/a.txt"), platform::fileAge(src + "/a.txt"));
        QCOMPARE(test::readFile(bak + "/b.txt"), std::string("SAME"));
        QCOMPARE(test::readFile(bak + "/" + odd), std::string("odd bytes"));
        QCOMPARE(test::mtimeOf(bak + "/Sub/empty"), kNew);
        // The backup folder holds exactly the copies and the made subfolder, nothing extra.
        QCOMPARE(namesIn(bak), (std::vector<std::string> {"Sub", "a.txt", "b.txt", odd}));

        // finished
        QCOMPARE(form->Pending().count(), 0);
        QCOMPARE(form->Label12->text(), QStringLiteral("0"));
        QCOMPARE(form->ProgressBar2->value(), 100);
        QCOMPARE(form->Label8->text(), zeroMegabytes());
        QCOMPARE(form->Label4->text(), QString());
        QCOMPARE(buttons(*form), QStringLiteral("--C"));
        QCOMPARE(BytesDone, TotalBytes);
        QCOMPARE(RunStarted, 1);
        QCOMPARE(StopRequested, 0);
        QVERIFY(shownMessages().empty());

        // The date goes to the selected row's set, and nowhere else.
        const QString stamped = QFile::decodeName(storedDate(kRunId).c_str());
        QVERIFY2(stamped == RunDateText(before) || stamped == RunDateText(after), qPrintable(stamped));
        // The other section's date is untouched.
        QCOMPARE(storedDate(kOtherId), std::string("01/02/2003"));
    }

    void theOverwritePromptAndItsRememberedAnswers()
    {
        // Each of the five sources is older than its backup, so each one asks unless an earlier
        // answer is remembered.
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            file(src + "/" + name, std::string("source ") + name, kOld);
            file(bak + "/" + name, std::string("newer backup ") + name, kNew);
        }
        selectSet();
        {
            auto form = openWindow();
            // Answers are used in order: a Yes, b No, c Cancel, d Yes to all. After that, e is
            // overwritten without a box, so four boxes appear in all.
            for (int answer : {mrYes, mrNo, mrCancel, mrYesToAll})
                setNextAnswer(answer);
            form->Button4->click();
            QCOMPARE(form->Pending().count(), 0);
        }
        const auto& shown = shownMessages();
        QCOMPARE(shown.size(), std::size_t(4));
        for (std::size_t i = 0; i < 4; ++i) {
            QCOMPARE(shown[i].title, QStringLiteral("Warning"));
            QCOMPARE(shown[i].type, DlgType::Warning);
            QCOMPARE(shown[i].buttons, MsgButtons(mbYes | mbNo | mbNoToAll | mbYesToAll));
            QVERIFY(!shown[i].positioned);
        }
        // The doubled separator before the name is shown as one.
        QCOMPARE(shown[0].text, QStringLiteral("File ") + QFile::decodeName((bak + "/a").c_str())
                                    + QStringLiteral("\r\nin destination is newer than file being copied from "
                                                     "source ! Overwrite file ? "));
        // Cancel keeps the newer copy just as No does. e is copied because Yes to all is
        // remembered.
        const std::pair<const char*, bool> copied[] = {{"a", true}, {"b", false}, {"c", false}, {"d", true}, {"e", true}};
        for (const auto& [name, isCopied] : copied)
            QCOMPARE(test::readFile(bak + "/" + name),
                     std::string(isCopied ? "source " : "newer backup ") + name);
        QCOMPARE(platform::fileAge(bak + "/e"), platform::fileAge(src + "/e"));
        // The remembered answer is process-wide, so it outlives the window that got it.
        QVERIFY(YesToAll);
        QVERIFY(!NoToAll);

        // A later run window overwrites without asking.
        file(src + "/f", "source f", kOld);
        file(bak + "/f", "newer backup f", kNew);
        // Clearing the shown messages means the empty check below covers only the second window.
        clearShownMessages();
        auto second = openWindow();
        second->Button4->click();
        QVERIFY(shownMessages().empty());
        QCOMPARE(test::readFile(bak + "/f"), std::string("source f"));
    }

    void noToAllKeepsEveryNewerCopyInLaterWindowsToo()
    {
        for (const char* name : {"a", "b"}) {
            file(src + "/" + name, "source", kOld);
            file(bak + "/" + name, "newer backup", kNew);
        }
        selectSet();
        // The No to all answer is queued only for the first window. The second window asks
        // nothing, which is why a single box is shown in total.
        for (int window = 0; window < 2; ++window) {
            if (window == 0)
                setNextAnswer(mrNoToAll);
            auto form = openWindow();
            form->Button4->click();
            QCOMPARE(form->Pending().count(), 0);
            QCOMPARE(form->ProgressBar2->value(), 100);
            // Kept copies count as done: two 6-byte sources, "source", give 12 bytes.
            QCOMPARE(BytesDone, 12.0); // kept copies are accounted
        }
        QCOMPARE(shownMessages().size(), std::size_t(1));
        QVERIFY(NoToAll);
        QCOMPARE(test::readFile(bak + "/a"), std::string("newer backup"));
        QCOMPARE(test::readFile(bak + "/b"), std::string("newer backup"));
    }

    void aReadOnlyOlderCopyIsSkippedSilently()
    {
        file(src + "/ro.txt", "new content", kNew);
        file(bak + "/ro.txt", "old", kOld);
        // Makes the older backup copy read-only, so overwriting it fails. The chmod itself must
        // succeed for the test to mean anything.
        QCOMPARE(::chmod((bak + "/ro.txt").c_str(), 0444), 0);
        selectSet();
        auto form = openWindow();
        form->Button4->click();
        QVERIFY(shownMessages().empty());
        // The copy stays untouched, no box appears and nothing is counted, yet the entry still
        // leaves the list.
        QCOMPARE(test::readFile(bak + "/ro.txt"), std::string("old"));
        QCOMPARE(test::mtimeOf(bak + "/ro.txt"), kOld);
        QCOMPARE(form->Pending().count(), 0); // dealt with, though not accounted
        QCOMPARE(BytesDone, 0.0);
        QCOMPARE(form->Label4->text(), QFile::decodeName((src + "/ro.txt").c_str()));
        QCOMPARE(form->ProgressBar2->value(), 100);
    }

    void aSourceDeletedAfterListingIsReportedAndPassedOver()
    {
        file(src + "/a.txt", "0123456789", kNew);
        file(src + "/b.txt", "0123456789", kNew);
        selectSet();
        auto form = openWindow();
        // Deleted after listing, so the entry is still on the list when the pass reaches it.
        test::removeTree(src + "/a.txt");
        setNextAnswer(mrOk);
        std::vector<int> overall;
        // The probe runs on each turn of the pass. With two entries, the overall bar reads 0 on
        // the first turn and 50 after one of the two, and reaches 100 only once the list is empty.
        form->PassTurnProbe = [&] { overall.push_back(form->ProgressBar2->value()); };
        form->Button4->click();

        QCOMPARE(shownMessages().size(), std::size_t(1));
        QCOMPARE(shownMessages()[0].title, QStringLiteral("Information"));
        QCOMPARE(shownMessages()[0].type, DlgType::Information);
        QCOMPARE(shownMessages()[0].text, QFile::decodeName(("File " + src + "/a.txt\r\n does not exist anymore on "
                                                                               "source ! Skipping ...")
                                                                  .c_str()));
        QCOMPARE(overall, (std::vector<int> {0, 50})); // below 100 until the list is empty
        QCOMPARE(form->ProgressBar2->value(), 100);
        QCOMPARE(form->Pending().count(), 0);
        QVERIFY(!test::exists(bak + "/a.txt"));
        QCOMPARE(test::readFile(bak + "/b.txt"), std::string("0123456789"));
    }

    void aSourceThatGrewAfterListing()
    {
        file(src + "/a.txt", "0123456789", kNew);
        selectSet();
        auto form = openWindow();
        // The source grows from 10 to 5000 bytes after listing, so BytesToCopy drops to 10 − 5000
        // = −4990.
        file(src + "/a.txt", std::string(5000, 'g'), kNew + 10);
        QString remaining;
        form->PassTurnProbe = [&] { remaining = form->Label8->text(); };
        form->Button4->click();
        QCOMPARE(BytesToCopy, -4990.0);
        // The remaining-data label shows zero rather than a negative amount.
        QCOMPARE(remaining, zeroMegabytes());
        QCOMPARE(form->ProgressBar2->value(), 100);
        QCOMPARE(test::readFile(bak + "/a.txt").size(), std::size_t(5000));
    }

    void stopAfterTheFirstFileThenResume()
    {
        for (const char* name : {"a", "b", "c"})
            file(src + "/" + name, name, kNew);
        selectSet();
        auto form = openWindow();
        QString during;
        int turns = 0;
        // Only on the first turn: press Stop/Pause, record the buttons, then press Start again at
        // once. turns staying at 1 shows the pass ended after the file in hand.
        form->PassTurnProbe = [&] {
            if (++turns > 1)
                return;
            form->Button1->click(); // Stop/Pause
            during = buttons(*form);
            form->Button4->click(); // Start again at once: must not start a second pass
        };
        form->Button4->click();

        // While stopping, Start is shown enabled and Stop/Pause and Close are disabled, yet the
        // second Start click did not begin another pass.
        QCOMPARE(during, QStringLiteral("S--")); // stopping
        QCOMPARE(turns, 1);
        // a was copied; b and c remain, in list order.
        QCOMPARE(entries(*form), (std::vector<std::string> {src + "/b", src + "/c"}));
        QVERIFY(test::exists(bak + "/a"));
        QVERIFY(!test::exists(bak + "/b"));
        QCOMPARE(buttons(*form), QStringLiteral("S-C")); // paused
        QCOMPARE(form->Label12->text(), QStringLiteral("2"));
        QCOMPARE(StopRequested, 1);

        // Resuming checks and stamps again and goes on from the top.
        {
            ProfileFile set(setFilePath());
            set.WriteString(kRunId, "date", "marker");
        }
        form->PassTurnProbe = {};
        form->Button4->click();
        QCOMPARE(form->Pending().count(), 0);
        QCOMPARE(test::readFile(bak + "/c"), std::string("c"));
        QVERIFY(storedDate(kRunId) != "marker");
        QCOMPARE(buttons(*form), QStringLiteral("--C")); // finished
        // A finished pass clears the stop flag. BytesDone is 3, one byte for each file.
        QCOMPARE(StopRequested, 0);
        QCOMPARE(BytesDone, 3.0);
    }

    void aBackupDirectoryThatCannotBeMadeHaltsThePass()
    {
        file(src + "/a.txt", "a", kNew);
        file(src + "/Sub/b.txt", "b", kNew);
        // A regular file occupies the path where the backup folder must be made.
        test::writeFile(bak, "a file where the backup folder belongs");
        selectSet();
        auto form = openWindow();
        setNextAnswer(mrOk);
        form->Button4->click();

        QCOMPARE(shownMessages().size(), std::size_t(1));
        QCOMPARE(shownMessages()[0].title, QStringLiteral("Arvento 2.3"));
        QCOMPARE(shownMessages()[0].type, DlgType::Custom);
        QCOMPARE(shownMessages()[0].text,
                 QFile::decodeName(("I can't create directory :" + bak + "/\r\nProcess aborted !").c_str()));
        // Nothing is taken. The halted state leaves Stop/Pause and Close enabled and Start
        // disabled.
        QCOMPARE(form->Pending().count(), 2);
        QCOMPARE(buttons(*form), QStringLiteral("-PC")); // halted
        QCOMPARE(BytesDone, 0.0);

        // Halted -> paused by Stop/Pause.
        form->Button1->click();
        QCOMPARE(buttons(*form), QStringLiteral("S-C"));
    }

    void aCopyTooLargeForTheDriveIsSkippedAndThePassGoesOn()
    {
        // "File too large" is the copy's own: it is skipped without a word
        // and not accounted, the old copy stays, and the pass goes on. (A
        // failing destination, a full disk, ends the pass: see the process
        // fault tests.)
        const std::string oldCopy = "the previous good backup copy";
        file(src + "/big.bin", std::string(100000, 'n'), kNew);
        file(bak + "/big.bin", oldCopy, kOld);
        file(src + "/z.txt", "z", kNew);
        selectSet();
        auto form = openWindow();
        {
            // The size limit holds only for the click. The 100000-byte source exceeds 10000, while
            // the 1-byte z.txt fits.
            FileSizeLimit limit(10000);
            form->Button4->click();
        }
        QCOMPARE(shownMessages().size(), std::size_t(0));
        QCOMPARE(form->Pending().count(), 0);
        QCOMPARE(buttons(*form), QStringLiteral("--C")); // finished
        // Only z.txt is counted.
        QCOMPARE(BytesDone, 1.0);
        QCOMPARE(test::readFile(bak + "/big.bin"), oldCopy);
        QCOMPARE(test::mtimeOf(bak + "/big.bin"), kOld);
        QCOMPARE(test::readFile(bak + "/z.txt"), std::string("z"));
        // No partial or extra file is left in the backup folder.
        QCOMPARE(namesIn(bak), (std::vector<std::string> {"big.bin", "z.txt"}));
    }

    void aFailedFlushAtTheEndOfThePassIsReported()
    {
        file(src + "/empty", "", kNew); // nothing to copy, so the free-space check passes
        selectSet();
        auto form = openWindow();
        // The destination is replaced by a regular file after listing. Two answers are queued, one
        // for the folder failure box and one for the flush error box.
        test::removeTree(dst);
        test::writeFile(dst, "the destination is gone");
        setNextAnswer(mrOk);
        setNextAnswer(mrOk);
        form->Button4->click();

        QCOMPARE(shownMessages().size(), std::size_t(2));
        QVERIFY(shownMessages()[0].text.startsWith(QStringLiteral("I can't create directory :")));
        QCOMPARE(shownMessages()[1].title, QStringLiteral("Arvento 2.3"));
        QCOMPARE(shownMessages()[1].type, DlgType::Error);
        QCOMPARE(shownMessages()[1].text,
                 QFile::decodeName(("Unable to write to " + dst + ": Not a directory.").c_str()));
        // After the flush error the window is halted, with Close enabled again.
        QCOMPARE(buttons(*form), QStringLiteral("-PC")); // halted, Close enabled again
    }

    void notEnoughFreeSpaceRefusesTheRun()
    {
        file(src + "/a.txt", "a", kNew);
        selectSet();
        auto form = openWindow();
        // Set directly after listing, so the free-space check at Start must fail.
        BytesToCopy = 1e30; // more than any disk holds
        setNextAnswer(mrOk);
        form->Button4->click();

        QCOMPARE(shownMessages().size(), std::size_t(1));
        const ShownMessage& box = shownMessages()[0];
        QCOMPARE(box.title, QStringLiteral("Error"));
        QCOMPARE(box.type, DlgType::Error);
        QCOMPARE(box.text, QStringLiteral("Not enough space on destionation drive !"));
        QCOMPARE(box.buttons, MsgButtons(mbOK));
        // The error box is placed at the main window's MessageLeft and MessageTop for 150.
        QVERIFY(box.positioned);
        QCOMPARE(box.x, mainForm->MessageLeft(150));
        QCOMPARE(box.y, mainForm->MessageTop(150));
        QCOMPARE(buttons(*form), QStringLiteral("S-C")); // as it was, Start enabled again
        // Start still counts as pressed, but the refusal came before the stamp and before any
        // folder was made, and the entry stays listed.
        QCOMPARE(RunStarted, 1);
        QCOMPARE(storedDate(kRunId), std::string("(none)"));
        QCOMPARE(form->Pending().count(), 1);
        QVERIFY(!test::exists(bak));
    }

    void aFailedDateStampLeavesOnlyClose()
    {
        file(src + "/a.txt", "a", kNew);
        selectSet();
        auto form = openWindow();
        test::writeFile(env->dir() / "blocker", "x");
        const std::string unwritable = env->dir() / "blocker/arvento.ini";
        // The set file path is redirected below a regular file only around the click. It is
        // restored before the checks, so later reads and cleanup use the real file.
        overrideSetFilePath(unwritable);
        setNextAnswer(mrOk);
        form->Button4->click();
        overrideSetFilePath(env->setFile());

        QCOMPARE(shownMessages().size(), std::size_t(1));
        QCOMPARE(shownMessages()[0].type, DlgType::Error);
        QCOMPARE(shownMessages()[0].text, QString::fromStdString("Unable to write to " + unwritable + "."));
        // A failed stamp leaves only Close.
        QCOMPARE(buttons(*form), QStringLiteral("--C")); // stamp failed
        QVERIFY(!test::exists(bak));
        QCOMPARE(form->Pending().count(), 1);
    }

    void anotherEntrySelectedDuringThePassHaltsItAfterNTurns()
    {
        for (const char* name : {"a", "b", "c"})
            file(src + "/" + name, "12345", kNew);
        selectSet();
        auto form = openWindow();
        int turns = 0;
        form->PassTurnProbe = [&] {
            if (++turns == 1)
                form->ListBox1->setCurrentIndex(form->Pending().index(2));
        };
        form->Button4->click();
        QCOMPARE(turns, 3);
        // a was dealt with twice (copied, then accounted again), b once; c is left.
        QCOMPARE(entries(*form), std::vector<std::string> {src + "/c"});
        QCOMPARE(BytesDone, 15.0);
        QCOMPARE(buttons(*form), QStringLiteral("-PC")); // halted
    }

    void closingOnlyWhileCloseIsEnabledAndAlwaysClearingTheStop()
    {
        for (const char* name : {"a", "b"})
            file(src + "/" + name, name, kNew);
        selectSet();
        // The three ways a user can close the window, each tried on a fresh window.
        enum Way { Escape, WindowManager, CloseButton };
        for (Way way : {Escape, WindowManager, CloseButton}) {
            auto form = openWindow(true);
            bool stillOpen = false;
            // During the pass, Stop/Pause is pressed and then Escape and close are tried. The
            // window must stay open while the pass runs.
            form->PassTurnProbe = [&] {
                form->Button1->click();
                QTest::keyClick(form.get(), Qt::Key_Escape);
                form->close();
                stillOpen = form->isVisible();
            };
            form->Button4->click();
            QVERIFY(stillOpen);
            QCOMPARE(StopRequested, 1);
            QCOMPARE(buttons(*form), QStringLiteral("S-C")); // paused
            switch (way) {
            case Escape:
                QTest::keyClick(form.get(), Qt::Key_Escape);
                break;
            case WindowManager:
                form->close();
                break;
            case CloseButton:
                form->Button3->click();
                break;
            }
            // Each way closes the window once it is paused, and closing clears the stop flag.
            QVERIFY(!form->isVisible());
            QCOMPARE(StopRequested, 0);
            // Removing the backups gives each round the same work.
            test::removeTree(bak);
        }
    }

    void doubleClickOpensTheSelectedEntry()
    {
        // The name contains a byte that is not valid UTF-8, so the opened URL must carry the raw
        // byte.
        const std::string odd = "caf\xe9 x.txt";
        file(src + "/" + odd, "x", kNew);
        file(src + "/plain.txt", "x", kNew);
        selectSet();
        // File URLs go to the catcher instead of being opened. The handler is removed at the end
        // of the test.
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        auto form = openWindow(true);
        QWidget* viewport = form->ListBox1->viewport();

        const QRect first = form->ListBox1->visualRect(form->Pending().index(0));
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, first.center());
        // Bytes that are not valid text still name the same file.
        QTRY_COMPARE(catcher.urls.size(), 1);
        // The URL percent-encodes the path's raw bytes and leaves '/' as it is.
        QCOMPARE(catcher.urls[0].toEncoded(),
                 QByteArray("file://") + QByteArray::fromStdString(src + "/" + odd).toPercentEncoding("/"));
        QVERIFY(catcher.urls[0].toEncoded().contains("caf%E9%20x.txt"));

        // The empty part of the list, with nothing selected: nothing happens.
        form->ListBox1->clearSelection();
        // A double-click near the bottom of the viewport, below the rows, with nothing selected.
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(viewport->width() / 2, viewport->height() - 3));
        QCoreApplication::processEvents();
        QCOMPARE(catcher.urls.size(), 1);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    void theOpenerShowsItModallyAndTellsWhetherStartWasPressed()
    {
        file(src + "/a.txt", "a", kNew);
        selectSet();
        for (bool pressStart : {false, true}) {
            RunStarted = 0;
            QString listed;
            bool modal = false;
            // The first function picks the moment the modal run window has finished listing. The
            // second then records its state and presses its buttons.
            test::OnNextModalWhen(
                [](QWidget* w) {
                    auto* form = qobject_cast<TForm4*>(w);
                    return form && form->Listed();
                },
                [&](QWidget* w) {
                    auto* form = qobject_cast<TForm4*>(w);
                    modal = form->isModal();
                    listed = buttons(*form);
                    if (pressStart)
                        form->Button4->click();
                    form->Button3->click();
                });
            // OpenRunWindow returns only after the modal window closes, and its result tells
            // whether Start was pressed.
            QCOMPARE(OpenRunWindow(*mainForm), pressStart);
            QVERIFY(modal);
            QCOMPARE(listed, QStringLiteral("S-C"));
            QCOMPARE(test::exists(bak + "/a.txt"), pressStart);
            // No run window is left as a child of the main window once the call returns.
            QVERIFY(mainForm->findChildren<TForm4*>().isEmpty()); // released
        }
    }
};

QTEST_MAIN(TestForm4)
#include "tst_form4.moc"
