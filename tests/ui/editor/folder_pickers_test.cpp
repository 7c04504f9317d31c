// The folder pickers, answered through their test hook instead of a modal loop.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <optional>
#include <string>

#include "support/temp_dir.h"
#include "ui/editor/folder_pickers.h"

using namespace arvento::ui;
using arvento::test::TempDir;

namespace {

// Turns raw path bytes into a QString through Qt's file-name decoding, which is how the dialog
// shows and compares paths.
QString text(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// What the hook saw of one dialog.
struct Seen {
    // Counts every dialog the hook saw; the Answerer reused in cancelLeavesTheTextAsAfterEntry
    // expects 3.
    int calls = 0;
    // The request belonging to the most recent dialog; each call overwrites it.
    FolderDialogRequest request;
    QString caption;
    bool newFolderButton = false;
    bool newFolderAction = false;
    bool editBox = false;
    bool dirsOnly = false;
    bool directoryMode = false;
    bool appModal = false;
    // The first selected entry when the dialog opens, before `before` or the answer act; empty
    // when nothing is selected.
    QString selectedAtOpening; // what OK at once would give
    // Absolute path of the folder the dialog lists on opening.
    QString shownDirectory;
};

// Answers every dialog: records it, then plays the user.
// answer: nullopt = cancel; otherwise the folder to select before OK ("" = OK at once).
struct Answerer {
    Seen seen;
    std::optional<QString> answer;
    std::function<void(QFileDialog&)> before; // extra user actions before answering

    // Registers a hook that captures this, so the Answerer must outlive every picker call it
    // answers; the destructor removes the hook again.
    void install()
    {
        setFolderDialogHook([this](QFileDialog& dialog, const FolderDialogRequest& request) {
            ++seen.calls;
            seen.request = request;
            // A child that cannot be found is recorded as empty or false rather than failing at
            // this point.
            auto* label = dialog.findChild<QLabel*>(QStringLiteral("captionLabel"));
            seen.caption = label ? label->text() : QString();
            auto* button = dialog.findChild<QToolButton*>(QStringLiteral("newFolderButton"));
            // Visibility is judged relative to the dialog, since the hook handles the dialog
            // without it ever being shown on screen.
            seen.newFolderButton = button && button->isVisibleTo(&dialog);
            auto* action = dialog.findChild<QAction*>(QStringLiteral("qt_new_folder_action"));
            seen.newFolderAction = action && action->isVisible() && action->isEnabled();
            auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            seen.editBox = edit && edit->isVisibleTo(&dialog);
            seen.dirsOnly = dialog.testOption(QFileDialog::ShowDirsOnly);
            seen.directoryMode = dialog.fileMode() == QFileDialog::Directory;
            seen.appModal = dialog.windowModality() == Qt::ApplicationModal;
            seen.selectedAtOpening = dialog.selectedFiles().value(0);
            seen.shownDirectory = dialog.directory().absolutePath();
            // Runs after everything has been recorded, so `seen` describes the dialog as it opened
            // and not after the extra actions.
            if (before)
                before(dialog);
            // No answer set means cancel: the selection is left as it is and Rejected is returned.
            if (!answer)
                return int(QDialog::Rejected);
            // An empty answer accepts whatever is selected at that moment; otherwise that folder
            // is selected first.
            if (!answer->isEmpty())
                dialog.selectFile(*answer);
            return int(QDialog::Accepted);
        });
    }
    // Removes the hook so that later pickers, such as the real dialogs in the keyboard test, open
    // normally.
    ~Answerer() { setFolderDialogHook({}); }
};

} // namespace

class FolderPickersTest : public QObject {
    Q_OBJECT
private slots:
    // The toolkit keeps the dialog's history in the user's settings: not ours to touch.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void flagsFollowTheArgumentsAndTheDialogHonoursThem();
    void sourcePickerHasNoNewFolderButtonEditBoxOrFiles();
    void preselectionOnlyForAnExistingDirectory();
    void confirmedFolderHasNoTrailingSeparatorButTheRootKeepsIt();
    void cancelLeavesTheTextAsAfterEntry();
    void nonTextNamesComeBackByteExact();
    void rootIsTheTopOfTheDialog();
    void theKeyboardStartsInTheFolderListAndEnterTakesTheSelection();
};

void FolderPickersTest::flagsFollowTheArgumentsAndTheDialogHonoursThem()
{
    struct Case {
        bool showEdit, showFiles, allowNewFolder;
        unsigned flags;
    };
    // The rows imply the flag bits: 0x0041 is always set, 0x0010 is added for the edit box, 0x4000
    // for showing files and 0x0200 when new folders are not allowed; for example showEdit,
    // showFiles and no new folder give 0x41 + 0x10 + 0x4000 + 0x200 = 0x4251.
    const Case cases[] = {
        {false, false, true, 0x0041}, {false, false, false, 0x0241}, {true, false, true, 0x0051},
        {false, true, true, 0x4041},  {true, true, true, 0x4051},    {true, true, false, 0x4251},
        {true, false, false, 0x0251}, {false, true, false, 0x4241},
    };
    for (const Case& c : cases) {
        // The flags in hex, used to name the failing row in the QVERIFY2 messages.
        const QByteArray name = QByteArray::number(c.flags, 16);
        QCOMPARE(BrowseFlags(c.showEdit, c.showFiles, c.allowNewFolder), c.flags);
        Answerer a;
        a.install();
        std::string directory;
        // The Answerer has no answer set, so every dialog is cancelled and BrowseForDirectory
        // returns false.
        QVERIFY(!BrowseForDirectory(QStringLiteral("Select destination directory :"), {}, directory, c.showEdit,
                                    c.showFiles, c.allowNewFolder));
        QVERIFY2(a.seen.calls == 1, name);
        QVERIFY2(a.seen.request.flags == c.flags, name);
        QVERIFY2(a.seen.newFolderButton == c.allowNewFolder, name);
        QVERIFY2(a.seen.newFolderAction == c.allowNewFolder, name);
        QVERIFY2(a.seen.editBox == c.showEdit, name);
        // Files are hidden exactly when showFiles is off, while the dialog stays in directory mode
        // in every row.
        QVERIFY2(a.seen.dirsOnly == !c.showFiles, name);
        QVERIFY2(a.seen.directoryMode, name);
        QVERIFY2(a.seen.appModal, name);
        QCOMPARE(a.seen.caption, QStringLiteral("Select destination directory :"));
    }
}

void FolderPickersTest::sourcePickerHasNoNewFolderButtonEditBoxOrFiles()
{
    TempDir tmp;
    Answerer a;
    // The user selects the temporary folder, and that folder's path is what must come back.
    a.answer = QString::fromStdString(tmp.path());
    a.install();
    std::string directory;
    QVERIFY(SelectDirectory(QStringLiteral("Select source directory :"), {}, directory));
    // 0x0241 is the same set of bits the destination picker uses with no edit box, no files and no
    // new folder.
    QCOMPARE(a.seen.request.flags, 0x0241u);
    QCOMPARE(a.seen.caption, QStringLiteral("Select source directory :"));
    QVERIFY(!a.seen.newFolderButton);
    QVERIFY(!a.seen.editBox);
    QVERIFY(a.seen.dirsOnly);
    QVERIFY(a.seen.appModal);
    QVERIFY(a.seen.request.preselected.empty());
    // With no preselection, the dialog opens at the home folder.
    QCOMPARE(a.seen.shownDirectory, QDir::homePath());
    QCOMPARE(directory, tmp.path());
}

void FolderPickersTest::preselectionOnlyForAnExistingDirectory()
{
    TempDir tmp;
    arvento::test::makeDirs(tmp / "docs");
    arvento::test::writeFile(tmp / "file.txt", "x");
    struct Case {
        std::string directory;
        bool preselected;
    };
    const Case cases[] = {
        {tmp / "docs", true},
        {tmp / "docs/", true},
        {tmp / "missing", false},
        {tmp / "file.txt", false}, // a file is not a directory
        {tmp / "file.txt/under", false}, // a path under a regular file
        {"", false},
    };
    for (const Case& c : cases) {
        const QByteArray name = QByteArray::fromStdString(c.directory);
        // Every case is run through both pickers; cancelling makes each call return false, so only
        // the request and the text left behind are checked.
        for (bool source : {false, true}) {
            Answerer a;
            a.install();
            std::string directory = c.directory;
            const bool ok = source ? SelectDirectory(QStringLiteral("s"), {}, directory)
                                   : BrowseForDirectory(QStringLiteral("d"), {}, directory, false, false, true);
            QVERIFY2(!ok, name);
            QVERIFY2(a.seen.request.preselected == (c.preselected ? c.directory : std::string()), name);
            if (c.preselected) {
                // "docs" and "docs/" both select tmp/docs itself, with its parent folder listed
                // around it.
                QVERIFY2(a.seen.selectedAtOpening == text(tmp / "docs"), name);
                QVERIFY2(a.seen.shownDirectory == text(tmp.path()), name);
            }
            // The destination picker empties a directory it cannot use at entry;
            // the source picker leaves its caller's text alone.
            const std::string expected = (c.preselected || source) ? c.directory : std::string();
            QVERIFY2(directory == expected, name);
        }
    }
}

void FolderPickersTest::confirmedFolderHasNoTrailingSeparatorButTheRootKeepsIt()
{
    TempDir tmp;
    arvento::test::makeDirs(tmp / "data/docs");
    struct Case {
        QString select; // what the user selects; "" = OK on the preselected folder
        std::string start; // the folder preselected
        std::string expected;
    };
    // A selected folder comes back as chosen, "/" stays "/", and a preselected folder confirmed at
    // once comes back cleaned: a trailing separator, "." and "//" are removed.
    const Case cases[] = {
        {QString::fromStdString(tmp / "data/docs"), "", tmp / "data/docs"},
        {QStringLiteral("/"), "", "/"},
        {QString(), tmp / "data/docs/", tmp / "data/docs"},
        {QString(), tmp / "data/./docs//", tmp / "data/docs"},
        {QString(), "/", "/"},
    };
    for (const Case& c : cases) {
        // Row name for the failure messages: the expected path, then what was selected and where
        // the picker started.
        const QByteArray name = QByteArray::fromStdString(c.expected) + " from " + c.select.toUtf8() + " / "
                                + QByteArray::fromStdString(c.start);
        for (bool source : {false, true}) {
            Answerer a;
            a.answer = c.select;
            a.install();
            std::string directory = c.start;
            const bool ok = source ? SelectDirectory(QStringLiteral("s"), {}, directory)
                                   : BrowseForDirectory(QStringLiteral("d"), {}, directory, false, false, true);
            QVERIFY2(ok, name);
            QVERIFY2(directory == c.expected, name + " got " + QByteArray::fromStdString(directory));
        }
    }
}

void FolderPickersTest::cancelLeavesTheTextAsAfterEntry()
{
    TempDir tmp;
    arvento::test::makeDirs(tmp / "keep");
    Answerer a;
    a.answer = std::nullopt;
    // The user wanders off and selects something else before cancelling.
    a.before = [&](QFileDialog& dialog) { dialog.selectFile(QString::fromStdString(tmp.path())); };
    a.install();

    std::string directory = tmp / "keep";
    QVERIFY(!BrowseForDirectory(QStringLiteral("d"), {}, directory, true, true, true));
    QCOMPARE(directory, tmp / "keep");

    // A folder that does not exist is emptied by the destination picker at entry, and cancelling
    // keeps that emptied text.
    directory = tmp / "gone";
    QVERIFY(!BrowseForDirectory(QStringLiteral("d"), {}, directory, false, false, true));
    QCOMPARE(directory, std::string());

    directory = "typed text";
    // The source picker hands back text that is not a path at all untouched.
    QVERIFY(!SelectDirectory(QStringLiteral("s"), {}, directory));
    QCOMPARE(directory, std::string("typed text"));
    // One Answerer served all three pickers, so it counted three dialogs.
    QCOMPARE(a.seen.calls, 3);
}

void FolderPickersTest::nonTextNamesComeBackByteExact()
{
    TempDir tmp;
    // The folder's name holds the bytes 0xE9 and 0xFF.
    const std::string odd = tmp / "caf\xe9-\xff"; // Latin-1 bytes, not valid UTF-8
    arvento::test::makeDirs(odd);
    // Precondition: decoding these bytes to text and encoding them back does not give the same
    // bytes, so an exact match below shows the picker kept the original bytes.
    QVERIFY(QFile::encodeName(QFile::decodeName(QByteArray::fromStdString(odd))).toStdString() != odd);

    // Confirming the preselected folder as it is.
    {
        Answerer a;
        // An empty answer confirms the preselected folder at once.
        a.answer = QString();
        a.install();
        std::string directory = odd;
        QVERIFY(BrowseForDirectory(QStringLiteral("d"), {}, directory, false, false, true));
        QCOMPARE(directory, odd);
    }
    // Picking it in the list of its parent, where it shows as text.
    {
        Answerer a;
        // The user first moves to the parent folder, then picks the odd folder by the name the
        // list shows for it.
        a.before = [&](QFileDialog& dialog) { dialog.setDirectory(text(tmp.path())); };
        // substr drops the tmp path and the separator after it, leaving only the folder's own
        // name, decoded to text.
        a.answer = text(odd.substr(tmp.path().size() + 1));
        a.install();
        std::string directory;
        QVERIFY(SelectDirectory(QStringLiteral("s"), {}, directory));
        QCOMPARE(directory, odd);
    }
}

void FolderPickersTest::rootIsTheTopOfTheDialog()
{
    TempDir tmp;
    arvento::test::makeDirs(tmp / "top/inside");
    arvento::test::makeDirs(tmp / "outside");
    const std::string top = tmp / "top";

    // The dialog opens at the top folder and will not go above it.
    {
        Answerer a;
        // The attempt to list tmp, above the top folder, must not take effect; seen.shownDirectory
        // was recorded before this and is the top itself.
        a.before = [&](QFileDialog& dialog) { dialog.setDirectory(text(tmp.path())); };
        a.answer = text(tmp / "top/inside");
        a.install();
        std::string directory;
        QVERIFY(BrowseForDirectory(QStringLiteral("d"), top, directory, true, false, true));
        QCOMPARE(a.seen.request.root, top);
        QCOMPARE(a.seen.shownDirectory, text(top));
        QCOMPARE(directory, tmp / "top/inside");
    }
    // A folder above the top is neither preselected nor emptied; a folder
    // typed into the edit box above the top is refused by OK.
    {
        Answerer a;
        bool acceptedOutside = true;
        // Selects a folder outside the top and presses OK through the dialog's accept slot; a
        // result other than Accepted means OK was refused.
        a.before = [&](QFileDialog& dialog) {
            dialog.selectFile(text(tmp / "outside"));
            QMetaObject::invokeMethod(&dialog, "accept");
            acceptedOutside = dialog.result() == QDialog::Accepted;
        };
        // The dialog is then cancelled, so the text has to survive exactly as it was entered.
        a.answer = std::nullopt;
        a.install();
        std::string directory = tmp / "outside";
        QVERIFY(!BrowseForDirectory(QStringLiteral("d"), top, directory, true, false, true));
        QVERIFY(a.seen.request.preselected.empty());
        QVERIFY(!acceptedOutside);
        // Unlike a missing folder, an existing folder above the top is not emptied.
        QCOMPARE(directory, tmp / "outside");
    }
    // A top folder that does not exist counts as none.
    {
        Answerer a;
        a.install();
        std::string directory;
        // The top folder does not exist, so no root is passed on and the dialog opens at home.
        QVERIFY(!BrowseForDirectory(QStringLiteral("d"), tmp / "nowhere", directory, false, false, true));
        QVERIFY(a.seen.request.root.empty());
        QCOMPARE(a.seen.shownDirectory, QDir::homePath());
    }
}

namespace {

// Plays the user on the next real (modal) folder dialog.
void onNextFolderDialog(std::function<void(QFileDialog&)> action)
{
    // A zero-delay timer fires once the modal dialog's event loop is running; QTRY_VERIFY waits
    // until the active modal widget is a QFileDialog before acting on it.
    QTimer::singleShot(0, [action] {
        QTRY_VERIFY(qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
        action(*qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
    });
}

} // namespace

// No Answerer is installed here, so these are real modal dialogs driven by keys through
// onNextFolderDialog.
void FolderPickersTest::theKeyboardStartsInTheFolderListAndEnterTakesTheSelection()
{
    TempDir tmp;
    for (const char* name : {"a", "b", "c"})
        arvento::test::makeDirs(tmp / name);
    // The settings file under "QtProject" is where the toolkit would store the dialog's history;
    // it is deleted first so the check at the end proves it is not written again.
    const QSettings toolkit(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QtProject"));
    const QString historyFile = toolkit.fileName();
    QFile::remove(historyFile);

    struct Case {
        const char* name;
        std::string start; // relative to tmp; empty: none, the top folder shows
        std::vector<Qt::Key> keys; // after the opening, before Enter
        std::string chosen; // relative to tmp
    };
    // start and chosen are relative to tmp; an empty chosen means tmp itself, the top folder that
    // is shown.
    const Case cases[] = {
        {"Enter at once: the start folder", "a", {}, "a"},
        {"Down, Enter: the folder below", "a", {Qt::Key_Down}, "b"},
        {"Down, Down, Up, Enter", "a", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, "b"},
        {"no start folder, Enter at once: the folder shown", "", {}, ""},
        {"no start folder, Down, Enter: the first folder", "", {Qt::Key_Down}, "a"},
    };
    for (const Case& c : cases) {
        QWidget* focused = nullptr;
        QString startCurrent;
        onNextFolderDialog([&](QFileDialog& dialog) {
            auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
            QVERIFY(list);
            // Waits until keyboard focus has moved onto the folder list, before any keys are sent.
            QTRY_COMPARE(dialog.focusWidget(), static_cast<QWidget*>(list));
            focused = dialog.focusWidget();
            // The folders are listed by a worker: wait until the view shows them.
            QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 3);
            // The name of the row selected on opening: the start folder, or empty when nothing is
            // preselected.
            startCurrent = list->selectionModel()->selectedRows().value(0).data().toString();
            for (Qt::Key key : c.keys)
                QTest::keyClick(list, key);
            QTest::keyClick(list, Qt::Key_Return);
            // If Enter left the dialog open, it is rejected so the call returns, and the confirmed
            // check then fails.
            if (dialog.isVisible())
                dialog.reject();
        });
        std::string directory = c.start.empty() ? std::string() : tmp / c.start;
        // With tmp as the top folder, the list shows exactly a, b and c.
        const bool confirmed = BrowseForDirectory(QStringLiteral("Select destination directory :"), tmp.path(),
                                                  directory, false, false, true);
        QVERIFY2(confirmed, c.name);
        QVERIFY2(focused, c.name);
        QCOMPARE(startCurrent, QString::fromStdString(c.start));
        QCOMPARE(directory, c.chosen.empty() ? tmp.path() : tmp / c.chosen);
    }
    // Nothing of the browsing is kept: the toolkit's settings file is not
    // written, and its place is where it was.
    QVERIFY2(!QFile::exists(historyFile), qPrintable(historyFile));
    // Looking the settings file up again gives the same path as before, so its location has not
    // moved.
    QCOMPARE(QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QtProject")).fileName(),
             historyFile);
}

QTEST_MAIN(FolderPickersTest)
#include "folder_pickers_test.moc"
