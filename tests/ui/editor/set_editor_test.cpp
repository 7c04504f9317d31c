// The set editor over a real set file and the real main window: what it
// loads, what OK writes and where, the name derivation, the keys, and a
// failed write.
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QtTest>

#include <csignal>
#include <map>
#include <optional>
#include <sys/resource.h>

#include "sets/profile_file.h"
#include "support/file_size_limit.h"
#include "support/gui_support.h"
#include "support/set_files.h"
#include "support/window_controls.h"
#include "ui/common/dialogs.h"
#include "ui/editor/TForm2.h"
#include "ui/editor/folder_pickers.h"
#include "ui/main/TForm1.h"

using namespace arvento;
using namespace arvento::ui;
using namespace arvento::test;

namespace {

// Fixed section ids used as headers in the set files built here; the tests compare row ids and
// section order against them.
const std::string kIdA = "A0000000-0000-0000-0000-00000000000A";
const std::string kIdB = "B0000000-0000-0000-0000-00000000000B";
const std::string kIdC = "C0000000-0000-0000-0000-00000000000C";

// The lines of one section as they stand in the file, header included.
std::string sectionText(const std::string& file, const std::string& id)
{
    // Finds the section by its exact header line "[id]\r\n", so an id that only appears inside a
    // value or as a prefix of another header does not match; an absent id gives an empty string,
    // and any later find on it fails.
    const std::size_t at = file.find("[" + id + "]\r\n");
    if (at == std::string::npos)
        return {};
    // The section ends where the next header starts; end + 2 keeps the CRLF of the section's last
    // line. For "[A]\r\nx=1\r\n[B]\r\n", end lands on the CRLF after "x=1", and the +2 makes the
    // result "[A]\r\nx=1\r\n". With no later header, it runs to the end of the file.
    std::size_t end = file.find("\r\n[", at);
    end = end == std::string::npos ? file.size() : end + 2;
    return file.substr(at, end - at);
}

QString text(const std::string& bytes)
{
    // Decodes raw bytes the way Qt decodes file names, so a path written to disk compares with the
    // text the editor shows for it.
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// Answers the pickers: each call takes the next answer (nullopt = cancel).
struct PickerAnswers {
    // Consumed front first, one per picker call; running out counts as a cancel.
    std::vector<std::optional<std::string>> answers;
    // Every picker call is recorded here, cancelled ones included, so tests can check captions and
    // flags afterwards.
    std::vector<FolderDialogRequest> requests;

    PickerAnswers()
    {
        // The hook stands in for running the folder dialog. A nullopt answer or an empty queue
        // returns Rejected with nothing selected; otherwise the answer is selected in the dialog
        // and Accepted is returned. The lambda captures this, so the object must outlive every
        // picker call that uses it.
        setFolderDialogHook([this](QFileDialog& dialog, const FolderDialogRequest& request) {
            requests.push_back(request);
            if (answers.empty())
                return int(QDialog::Rejected);
            const std::optional<std::string> answer = answers.front();
            answers.erase(answers.begin());
            if (!answer)
                return int(QDialog::Rejected);
            dialog.selectFile(text(*answer));
            return int(QDialog::Accepted);
        });
    }
    // Removes the hook so that no later picker call reaches this object once it is destroyed.
    ~PickerAnswers() { setFolderDialogHook({}); }
};

} // namespace

class SetEditorTest : public QObject {
    Q_OBJECT
private:
    // Rebuilt by init for every test; form points into it through env->sets(), so cleanup destroys
    // form first.
    std::unique_ptr<GuiEnvironment> env;
    std::unique_ptr<TForm1> form;

    // The main window over the given set file, with row `row` selected (-1 none).
    void openMain(const std::string& content, int row)
    {
        // The set file is written before the main window exists, so FormActivate loads exactly
        // this content.
        env->writeSetFile(content);
        form = std::make_unique<TForm1>(env->sets());
        form->FormActivate();
        if (row >= 0)
            form->SelectRow(row);
    }

    // What the main window hands the editor it opens in this mode.
    EditorRequest request(EditorMode mode)
    {
        // The id and caption are read when the request is built, so the row must be selected
        // first. The callback re-runs FormActivate, and the row checks made after OK depend on it.
        return EditorRequest {mode, form->SelectedSetId(), form->SelectedCaption(), env->sets(),
                              [this] { form->FormActivate(); }};
    }

    std::string threeSets() const
    {
        // Alpha carries a date, Beta has sub=maybe and no filter key, and Gamma has no date. Edits
        // of Beta show how the editor normalises those values when it writes.
        return section(kIdA, "setname=Alpha\r\nsource=/a\r\nsub=yes\r\nfilter=*.*\r\ndestination=/b\r\n"
                             "date=01/02/2010\r\n")
               + section(kIdB, "setname=Beta\r\nsource=/src/beta\r\nsub=maybe\r\ndestination=/dst\r\n"
                               "date=03/04/2011 08:00:00 AM\r\n")
               + section(kIdC, "setname=Gamma\r\nsource=/c\r\nsub=no\r\nfilter=*.txt\r\ndestination=/d\r\n");
    }

    QStringList rowCaptions() const
    {
        QStringList captions;
        // Column 0 holds the set name shown for each row.
        for (int i = 0; i < controls(*form).ListView1->topLevelItemCount(); ++i)
            captions << controls(*form).ListView1->topLevelItem(i)->text(0);
        return captions;
    }

private slots:
    void init() { env = std::make_unique<GuiEnvironment>(); }
    void cleanup()
    {
        // Every answer queued with setNextAnswer must have been used by a message box during the
        // test; a leftover one fails here.
        QCOMPARE(pendingAnswers(), 0);
        form.reset();
        env.reset();
    }

    void controlsStandAsDrawn();
    void derivedNames_data();
    void derivedNames();
    void addModeTakesItsNameOnlyFromTheSourceButton();
    void pickersFillTheBoxesAndEnterSaves();
    void editModeLoadsTheSet_data();
    void editModeLoadsTheSet();
    void editedSetMovesToTheEndWithoutItsDate();
    void setWithoutNameIsRewrittenInPlace();
    void sourceButtonOverwritesTheTypedName();
    void enterIsOkAndEscapeIsCancelFromEveryControl();
    void unchangedValuesKeepTheirBytes();
    void failedWriteIsReportedAndTheDialogStaysOpen();
};

void SetEditorTest::controlsStandAsDrawn()
{
    // An empty set file with no row selected is enough to build the editor in Add mode.
    openMain("", -1);
    EditorMode mode = EditorMode::Add;
    TForm2 editor(form.get(), request(mode));
    QCOMPARE(editor.windowTitle(), QStringLiteral("Options"));
    QCOMPARE(editor.size(), QSize(342, 253));
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    QCOMPARE(editor.minimumSize(), editor.maximumSize());
    QCOMPARE(editor.parentWidget(), form.get());
    QCOMPARE(editor.font().families().value(0), QStringLiteral("Segoe UI"));
    QCOMPARE(editor.font().pointSize(), 9);

    struct Control {
        const char* name;
        QRect geometry;
        const char* caption;
    } drawn[] = {
        {"Edit1", {87, 11, 241, 21}, ""},
        {"Edit2", {15, 57, 274, 21}, ""},
        {"Button1", {295, 57, 33, 21}, "..."},
        {"Edit3", {15, 103, 274, 21}, ""},
        {"Button2", {295, 103, 33, 22}, "..."},
        {"ComboBox1", {143, 136, 58, 21}, "yes"},
        {"ComboBox2", {56, 173, 233, 21}, "*.*"},
        {"Button3", {15, 214, 114, 25}, "&OK"},
        {"Button4", {214, 214, 114, 25}, "&Cancel"},
    };
    // A box beside a label may move right to clear the label (when the face
    // in use is wider than the one the layout was drawn for); one lined up
    // with the boxes above and below keeps its right edge, the others their width.
    const std::map<std::string, std::pair<const char*, bool>> besideLabel
        = {{"Edit1", {"Label1", true}}, {"ComboBox1", {"Label4", false}}, {"ComboBox2", {"Label3", true}}};
    // Each control is found by object name; a missing one fails with its name.
    for (const Control& c : drawn) {
        auto* w = editor.findChild<QWidget*>(QLatin1String(c.name));
        QVERIFY2(w, c.name);
        if (auto it = besideLabel.find(c.name); it != besideLabel.end()) {
            // besideCaption returns an empty string when the box is placed correctly next to its
            // label, and a description of the problem otherwise, which becomes the failure
            // message.
            const QString placed
                = besideCaption(w, editor.findChild<QLabel*>(QLatin1String(it->second.first)), c.geometry.left());
            QVERIFY2(placed.isEmpty(), qPrintable(placed));
            QCOMPARE(w->y(), c.geometry.y());
            QCOMPARE(w->height(), c.geometry.height());
            // The flag in besideLabel chooses which edge stays fixed: true checks the right edge,
            // false checks the width.
            if (it->second.second)
                QCOMPARE(w->geometry().right(), c.geometry.right());
            else
                QCOMPARE(w->width(), c.geometry.width());
        } else {
            // Controls that are not next to a label must match the drawn rectangle exactly.
            QCOMPARE(w->geometry(), c.geometry);
        }
        QString caption;
        // The expected caption is read from whatever the control shows: button text, line edit
        // text, or the combo box's current item.
        if (auto* b = qobject_cast<QPushButton*>(w))
            caption = b->text();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            caption = e->text();
        else if (auto* box = qobject_cast<QComboBox*>(w))
            caption = box->currentText();
        QCOMPARE(caption, QLatin1String(c.caption));
    }
    // Labels keep their place and grow with their text.
    struct Label {
        const char* name;
        QPoint at;
        const char* caption;
    } labels[] = {{"Label1", {15, 14}, "Set name :"},
                  {"Label2", {15, 38}, "Source directory  :"},
                  {"Label5", {15, 84}, "Destination directory :"},
                  {"Label4", {15, 139}, "Include subdirectories :"},
                  {"Label3", {15, 176}, "Filter :"}};
    for (const Label& l : labels) {
        auto* label = editor.findChild<QLabel*>(QLatin1String(l.name));
        QVERIFY2(label, l.name);
        QCOMPARE(label->pos(), l.at);
        QCOMPARE(label->text(), QLatin1String(l.caption));
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        // A label's width must hold its whole text in the font it actually uses.
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
    }

    // The subdirectory choice is a fixed list of two items; the filter box accepts typed text
    // beyond its five presets.
    QVERIFY(!controls(editor).ComboBox1->isEditable());
    QCOMPARE(controls(editor).ComboBox1->count(), 2);
    QCOMPARE(controls(editor).ComboBox1->itemText(0), QStringLiteral("yes"));
    QCOMPARE(controls(editor).ComboBox1->itemText(1), QStringLiteral("no"));
    QVERIFY(controls(editor).ComboBox2->isEditable());
    QStringList presets;
    for (int i = 0; i < controls(editor).ComboBox2->count(); ++i)
        presets << controls(editor).ComboBox2->itemText(i);
    QCOMPARE(presets, QStringList({"*.*", "*.doc;*.pdf;*.txt", "*.exe;*.dll", "*.doc;*.xsl;*.ppt;*.pps",
                                   "*.rar;*.7z;*.zip;*.ace;*.arj;*.cab;*.tar;*.lzh"}));

    const QWidget* order[] = {controls(editor).Edit1,     controls(editor).Edit2,   controls(editor).Button1,
                              controls(editor).Edit3,     controls(editor).Button2, controls(editor).ComboBox1,
                              controls(editor).ComboBox2, controls(editor).Button3, controls(editor).Button4};
    // Each control's next focus stop must be the following entry in order.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        QWidget* next = order[i]->nextInFocusChain();
        // Widgets that take no focus, and those that are not direct children of the dialog, such
        // as an editable combo box's inner line edit, are skipped so that only the nine listed
        // controls are compared.
        while (next->focusPolicy() == Qt::NoFocus || next->parentWidget() != &editor)
            next = next->nextInFocusChain(); // a combo box's own inner editor
        QCOMPARE(next, order[i + 1]);
    }
}

void SetEditorTest::derivedNames_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("name");
    // The rows expect the name to start after the last separator that is not the final character,
    // and a final separator is kept: "/data/docs/" gives "docs/", "/data//" gives "/", and a
    // string with no separator is returned whole.
    QTest::newRow("folder") << QByteArray("/data/docs") << QByteArray("docs");
    QTest::newRow("final separator kept") << QByteArray("/data/docs/") << QByteArray("docs/");
    QTest::newRow("root") << QByteArray("/") << QByteArray("/");
    QTest::newRow("no separator") << QByteArray("Data") << QByteArray("Data");
    QTest::newRow("network style") << QByteArray("//server/share") << QByteArray("share");
    QTest::newRow("two final separators") << QByteArray("/data//") << QByteArray("/");
    QTest::newRow("top folder") << QByteArray("/data") << QByteArray("data");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void SetEditorTest::derivedNames()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, name);
    QCOMPARE(QByteArray::fromStdString(SetNameFromSource(source.toStdString())), name);
}

void SetEditorTest::addModeTakesItsNameOnlyFromTheSourceButton()
{
    // A section named like the marker is an ordinary set to the editor.
    const std::string before = threeSets() + section("none", "setname=Marker\r\nsource=/m\r\n");
    // No row is selected, so the request carries no selected set.
    openMain(before, -1);
    EditorMode mode = EditorMode::Add;
    TForm2 editor(form.get(), request(mode));
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QCOMPARE(editor.windowTitle(), QStringLiteral("Add Set"));
    // In Add mode the name box and its label are hidden, so the name can only come from the source
    // button.
    QVERIFY(controls(editor).Edit1->isHidden());
    QVERIFY(controls(editor).Label1->isHidden());
    QCOMPARE(controls(editor).ComboBox2->currentText(), QStringLiteral("*.*"));
    QCOMPARE(controls(editor).ComboBox1->currentText(), QStringLiteral("yes"));
    QCOMPARE(QApplication::focusWidget(), controls(editor).Edit2);

    // Typed, but no name yet: OK does nothing at all.
    QTest::keyClicks(controls(editor).Edit2, QStringLiteral("/data/docs/"));
    // Clicking OK with an empty name writes nothing, shows no message and leaves the dialog open.
    controls(editor).Button3->click();
    QVERIFY(editor.isVisible());
    QCOMPARE(env->readSetFile(), before);
    QVERIFY(shownMessages().empty());

    // The source button, cancelled, still derives the name from the typed text.
    PickerAnswers pickers;
    // The single answer cancels the picker, yet the name is still derived from the text already
    // typed in the source box.
    pickers.answers = {std::nullopt};
    controls(editor).Button1->click();
    QCOMPARE(pickers.requests.size(), std::size_t(1));
    QCOMPARE(controls(editor).Edit2->text(), QStringLiteral("/data/docs/"));
    QCOMPARE(controls(editor).Edit1->text(), QStringLiteral("docs/"));

    controls(editor).Button3->click();
    // The second OK succeeds now that the name is set, and it closes the dialog as accepted.
    QVERIFY(!editor.isVisible());
    QCOMPARE(editor.result(), int(QDialog::Accepted));

    // A new section at the end, with the five keys in order and no date; the
    // rest of the file as it was.
    const std::string after = env->readSetFile();
    // The new section is appended; every byte before it must be unchanged.
    QVERIFY(after.starts_with(before));
    const std::string added = after.substr(before.size());
    // The new header must be an id of uppercase hex groups in 8-4-4-4-12 form on its own
    // CRLF-ended line.
    static const QRegularExpression shape(
        QStringLiteral("^\\[([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})\\]\r\n$"));
    // headerEnd is the position just past the first CRLF, so the header line and the five key
    // lines are checked separately.
    const std::size_t headerEnd = added.find("\r\n") + 2;
    const QRegularExpressionMatch match = shape.match(QString::fromStdString(added.substr(0, headerEnd)));
    QVERIFY2(match.hasMatch(), added.c_str());
    QCOMPARE(added.substr(headerEnd),
             std::string("setname=docs/\r\nsource=/data/docs/\r\nsub=yes\r\nfilter=*.*\r\ndestination=\r\n"));

    // The main list was rebuilt: the new set is the last row, never run.
    const std::string id = match.captured(1).toStdString();
    // With four existing sets, the new one is at index 4, as the fifth row.
    QCOMPARE(form->SetIdAt(4), id);
    QCOMPARE(controls(*form).ListView1->topLevelItemCount(), 5);
    QTreeWidgetItem* last = controls(*form).ListView1->topLevelItem(4);
    QCOMPARE(last->text(0), QStringLiteral("docs/"));
    // A set with no date shows "not available" and image index 0.
    QCOMPARE(last->text(1), QStringLiteral("not available"));
    QCOMPARE(form->RowImageIndex(4), 0);
}

void SetEditorTest::pickersFillTheBoxesAndEnterSaves()
{
    const auto& d = env->dir();
    test::makeDirs(d / "data/docs");
    test::makeDirs(d / "backup");
    openMain("", -1);
    EditorMode mode = EditorMode::Add;
    PickerAnswers pickers;
    // Answers are taken in click order: the source button first, then the destination button.
    pickers.answers = {d / "data/docs", d / "backup"};

    // Through the real modal loop, as the main window opens it.
    test::OnNextModal([&](QWidget* modal) {
        auto* editor = qobject_cast<TForm2*>(modal);
        QVERIFY(editor);
        controls(*editor).Button1->click();
        QCOMPARE(controls(*editor).Edit2->text(), text(d / "data/docs"));
        QCOMPARE(controls(*editor).Edit1->text(), QStringLiteral("docs"));
        controls(*editor).Button2->click();
        QCOMPARE(controls(*editor).Edit3->text(), text(d / "backup"));
        QCOMPARE(controls(*editor).Edit1->text(), QStringLiteral("docs")); // the destination leaves the name alone
        controls(*editor).ComboBox1->setCurrentIndex(1);
        controls(*editor).ComboBox2->setEditText(QStringLiteral("*.txt;*.md"));
        QTest::keyClick(controls(*editor).ComboBox2->lineEdit(), Qt::Key_Return);
        // If Return did not act as OK, reject ends the loop so exec returns Rejected and the
        // comparison below fails instead of hanging.
        if (editor->isVisible())
            editor->reject(); // Enter was not taken as OK: end the loop, the check below fails
    });
    TForm2 editor(form.get(), request(mode));
    QCOMPARE(editor.exec(), int(QDialog::Accepted));

    QCOMPARE(pickers.requests.size(), std::size_t(2));
    QCOMPARE(pickers.requests[0].caption, QStringLiteral("Select source directory :"));
    // The exact flag values passed to each picker are pinned here, and they differ between the
    // source and destination pickers.
    QCOMPARE(pickers.requests[0].flags, 0x0241u);
    QCOMPARE(pickers.requests[1].caption, QStringLiteral("Select destination directory :"));
    QCOMPARE(pickers.requests[1].flags, 0x0041u);
    // Both boxes were empty when their pickers opened, so nothing was preselected.
    QVERIFY(pickers.requests[0].preselected.empty() && pickers.requests[1].preselected.empty());

    QCOMPARE(controls(*form).ListView1->topLevelItemCount(), 1);
    ProfileFile file(env->setFile());
    // The only row is the new set, and its id is read back from the list to look up the section.
    const std::string id = form->SetIdAt(0);
    QCOMPARE(file.ReadString(id, "setname", "?"), std::string("docs"));
    QCOMPARE(file.ReadString(id, "source", "?"), d / "data/docs");
    QCOMPARE(file.ReadString(id, "sub", "?"), std::string("no"));
    QCOMPARE(file.ReadString(id, "filter", "?"), std::string("*.txt;*.md"));
    QCOMPARE(file.ReadString(id, "destination", "?"), d / "backup");
    // A set saved from the editor has no date key.
    QVERIFY(!file.ValueExists(id, "date"));
    // Enter was not taken by the combo box as a new item.
    QCOMPARE(controls(editor).ComboBox2->count(), 5);
}

void SetEditorTest::editModeLoadsTheSet_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<QString>("sub");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QByteArray>("written");
    // Edit mode shows "no" only for sub=no; any other value, including "Yes" or a missing key,
    // shows "yes" and is written as sub=yes. A missing filter key shows and is written as an empty
    // filter.
    QTest::newRow("yes with filter") << QByteArray("sub=yes\r\nfilter=*.doc\r\n") << "yes"
                                     << "*.doc" << QByteArray("sub=yes\r\nfilter=*.doc\r\n");
    QTest::newRow("no, empty filter") << QByteArray("sub=no\r\nfilter=\r\n") << "no"
                                      << "" << QByteArray("sub=no\r\nfilter=\r\n");
    QTest::newRow("other sub, no filter key") << QByteArray("sub=Yes\r\n") << "yes"
                                              << "" << QByteArray("sub=yes\r\nfilter=\r\n");
    QTest::newRow("neither key") << QByteArray() << "yes"
                                 << "" << QByteArray("sub=yes\r\nfilter=\r\n");
}

void SetEditorTest::editModeLoadsTheSet()
{
    QFETCH(QByteArray, keys);
    QFETCH(QString, sub);
    QFETCH(QString, filter);
    QFETCH(QByteArray, written);
    // Row 0 is selected so the request carries kIdA.
    openMain(section(kIdA, "setname=Alpha\r\nsource=/src/a\r\n" + keys.toStdString() + "destination=/dst\r\n"), 0);
    EditorMode mode = EditorMode::Edit;
    TForm2 editor(form.get(), request(mode));
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QCOMPARE(editor.windowTitle(), QStringLiteral("Edit Set"));
    QVERIFY(controls(editor).Edit1->isVisible());
    // In Edit mode the name box is visible and has the focus.
    QCOMPARE(QApplication::focusWidget(), controls(editor).Edit1);
    QCOMPARE(controls(editor).Edit1->text(), QStringLiteral("Alpha"));
    QCOMPARE(controls(editor).Edit2->text(), QStringLiteral("/src/a"));
    QCOMPARE(controls(editor).ComboBox1->currentText(), sub);
    QCOMPARE(controls(editor).ComboBox2->currentText(), filter);
    QCOMPARE(controls(editor).Edit3->text(), QStringLiteral("/dst"));
    controls(editor).Button3->click();
    // OK always writes sub and filter, in that order, between source and destination.
    QCOMPARE(env->readSetFile(),
             section(kIdA, "setname=Alpha\r\nsource=/src/a\r\n" + written.toStdString() + "destination=/dst\r\n"));
}

void SetEditorTest::editedSetMovesToTheEndWithoutItsDate()
{
    // Row 1 is Beta, the set that has a date.
    openMain(threeSets(), 1);
    EditorMode mode = EditorMode::Edit;
    TForm2 editor(form.get(), request(mode));
    editor.show();
    controls(editor).Edit1->setText(QStringLiteral("Beta 2"));
    controls(editor).Button3->click();
    QVERIFY(!editor.isVisible());

    const std::string file = env->readSetFile();
    // The edited set is removed from its place and appended without its date; the other sections
    // keep their bytes and order. Beta's sub=maybe is written as yes and its missing filter as
    // empty.
    QCOMPARE(file, section(kIdA, "setname=Alpha\r\nsource=/a\r\nsub=yes\r\nfilter=*.*\r\ndestination=/b\r\n"
                                 "date=01/02/2010\r\n")
                       + section(kIdC, "setname=Gamma\r\nsource=/c\r\nsub=no\r\nfilter=*.txt\r\ndestination=/d\r\n")
                       + section(kIdB, "setname=Beta 2\r\nsource=/src/beta\r\nsub=yes\r\nfilter=\r\n"
                                       "destination=/dst\r\n"));
    // The list is rebuilt in file order, so Beta's row moves last and, without a date, shows "not
    // available".
    QCOMPARE(rowCaptions(), QStringList({"Alpha", "Gamma", "Beta 2"}));
    QCOMPARE(controls(*form).ListView1->topLevelItem(2)->text(1), QStringLiteral("not available"));
    QCOMPARE(form->SetIdAt(0), kIdA);
    QCOMPARE(form->SetIdAt(1), kIdC);
    QCOMPARE(form->SetIdAt(2), kIdB);
}

void SetEditorTest::setWithoutNameIsRewrittenInPlace()
{
    // An unnamed set that also has a date, placed between two named sets.
    const std::string unnamed = section(kIdB, "setname=\r\nsource=/s\r\nsub=no\r\nfilter=*.x\r\n"
                                              "destination=/t\r\ndate=05/06/2012\r\n");
    openMain(section(kIdA, "setname=Alpha\r\n") + unnamed + section(kIdC, "setname=Gamma\r\n"), 1);
    EditorMode mode = EditorMode::Edit;
    TForm2 editor(form.get(), request(mode));
    editor.show();
    QVERIFY(controls(editor).Edit1->text().isEmpty());
    // In Edit mode too, an empty name blocks OK.
    controls(editor).Button3->click(); // no name: nothing happens
    QVERIFY(editor.isVisible());
    controls(editor).Edit1->setText(QStringLiteral("Named"));
    controls(editor).Button3->click();
    QVERIFY(!editor.isVisible());
    // In contrast to the named edit above, this section keeps its place and its date, with only
    // the name changed.
    QCOMPARE(env->readSetFile(),
             section(kIdA, "setname=Alpha\r\n")
                 + section(kIdB, "setname=Named\r\nsource=/s\r\nsub=no\r\nfilter=*.x\r\ndestination=/t\r\n"
                                 "date=05/06/2012\r\n")
                 + section(kIdC, "setname=Gamma\r\n"));
    QCOMPARE(rowCaptions(), QStringList({"Alpha", "Named", "Gamma"}));
}

void SetEditorTest::sourceButtonOverwritesTheTypedName()
{
    openMain(threeSets(), 0);
    EditorMode mode = EditorMode::Edit;
    TForm2 editor(form.get(), request(mode));
    editor.show();
    PickerAnswers pickers;
    // Two cancelled picker answers, one for each click of the source button.
    pickers.answers = {std::nullopt, std::nullopt};
    controls(editor).Edit1->setText(QStringLiteral("My name"));
    controls(editor).Edit2->setText(QStringLiteral("/home/user/Work"));
    controls(editor).Button1->click();
    // Even in Edit mode, the source button replaces a typed name with the last part of the source
    // path.
    QCOMPARE(controls(editor).Edit1->text(), QStringLiteral("Work"));
    controls(editor).Edit2->clear();
    controls(editor).Button1->click();
    // An empty source gives an empty name and clears the name box.
    QVERIFY(controls(editor).Edit1->text().isEmpty());
}

void SetEditorTest::enterIsOkAndEscapeIsCancelFromEveryControl()
{
    // All controls except the OK button, the Cancel button included.
    const char* names[] = {"Edit1", "Edit2", "Button1", "Edit3", "Button2", "ComboBox1", "ComboBox2", "Button4"};
    for (const char* name : names) {
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            // The failure label carries the control name and the key code in hex.
            const QByteArray what = QByteArray(name) + " key " + QByteArray::number(key, 16);
            // Each pass rebuilds the set file and the main window, so every case starts from
            // threeSets.
            openMain(threeSets(), 0);
            EditorMode mode = EditorMode::Edit;
            TForm2 editor(form.get(), request(mode));
            editor.show();
            QVERIFY(QTest::qWaitForWindowActive(&editor));
            auto* target = editor.findChild<QWidget*>(QLatin1String(name));
            // Keys go to an editable combo box's inner line edit, where typing really takes place.
            if (auto* box = qobject_cast<QComboBox*>(target); box && box->isEditable())
                target = box->lineEdit();
            target->setFocus();
            // A changed destination shows whether an accept actually wrote the set.
            controls(editor).Edit3->setText(QStringLiteral("/elsewhere"));
            QTest::keyClick(target, key);
            QVERIFY2(!editor.isVisible(), what);
            const std::string file = env->readSetFile();
            if (key == Qt::Key_Escape) {
                QVERIFY2(editor.result() == QDialog::Rejected, what);
                // Escape rejects the dialog and leaves the file byte for byte as it was.
                QVERIFY2(file == threeSets(), what);
            } else {
                QVERIFY2(editor.result() == QDialog::Accepted, what);
                // Return and Enter both accept and write the changed destination into kIdA's
                // section, wherever that section now stands.
                QVERIFY2(sectionText(file, kIdA).find("destination=/elsewhere\r\n") != std::string::npos, what);
            }
        }
    }
}

void SetEditorTest::unchangedValuesKeepTheirBytes()
{
    // Values that are not valid text show with replacement characters.
    const std::string name = "Caf\xe9 \xff", source = "/data/caf\xe9/m\xfcsic",
                      dest = "/b\xe4"
                             "ck",
                      filter = "*.\xe9";
    // dest is split into two literals so that the \xe4 escape ends before "ck"; in a single
    // literal the hex escape would also take the c.
    openMain(section(kIdA, "setname=" + name + "\r\nsource=" + source + "\r\nsub=yes\r\nfilter=" + filter
                               + "\r\ndestination=" + dest + "\r\n"),
             0);
    EditorMode mode = EditorMode::Edit;
    {
        // The scope destroys this editor before the second one is built.
        TForm2 editor(form.get(), request(mode));
        editor.show();
        controls(editor).Button3->click();
        QVERIFY(!editor.isVisible());
    }
    // An unchanged value that is not valid text is written back with its original bytes, not with
    // the replacement characters shown on screen.
    QCOMPARE(env->readSetFile(), section(kIdA, "setname=" + name + "\r\nsource=" + source + "\r\nsub=yes\r\nfilter="
                                                   + filter + "\r\ndestination=" + dest + "\r\n"));

    // A name derived from such a source keeps its bytes; a changed box is
    // written as typed.
    form->SelectRow(0);
    PickerAnswers pickers;
    pickers.answers = {std::nullopt};
    {
        TForm2 editor(form.get(), request(mode));
        editor.show();
        // The cancelled picker still derives the name from the source, and the derived name keeps
        // the raw bytes of the last path part.
        controls(editor).Button1->click();
        controls(editor).Edit3->setText(QStringLiteral("/n\u00e9w"));
        controls(editor).Button3->click();
        QVERIFY(!editor.isVisible());
    }
    // The typed destination is written in UTF-8; the untouched source and filter keep their
    // original bytes.
    QCOMPARE(env->readSetFile(), section(kIdA, "setname=m\xfcsic\r\nsource=" + source + "\r\nsub=yes\r\nfilter="
                                                   + filter + "\r\ndestination=/n\xc3\xa9w\r\n"));
}

void SetEditorTest::failedWriteIsReportedAndTheDialogStaysOpen()
{
    openMain(threeSets(), 1);
    EditorMode mode = EditorMode::Edit;
    TForm2 editor(form.get(), request(mode));
    editor.show();
    controls(editor).Edit1->setText(QStringLiteral("Beta 2"));

    // The file system refuses a file as large as the new set file.
    setNextAnswer(mrOk);
    {
        // The limit lasts only for this block, so the later click writes with no limit.
        test::FileSizeLimit limit(64);
        controls(editor).Button3->click();
    }

    // Exactly one error message names the set file.
    QCOMPARE(shownMessages().size(), std::size_t(1));
    QCOMPARE(shownMessages()[0].title, QStringLiteral("Arvento 2.3"));
    QCOMPARE(shownMessages()[0].text, QString::fromStdString("Unable to write to " + env->setFile() + "."));
    QCOMPARE(shownMessages()[0].type, DlgType::Error);
    // Nothing of the erasure or the writes landed; the dialog and the list stay.
    QVERIFY(editor.isVisible());
    // The failed save changed nothing on disk: the file, the rows and the selection are as before.
    QCOMPARE(env->readSetFile(), threeSets());
    QCOMPARE(rowCaptions(), QStringList({"Alpha", "Beta", "Gamma"}));
    // Beta's row stays selected.
    QCOMPARE(form->SelectedIndex(), 1);

    // Once the file system takes it again, OK goes through.
    controls(editor).Button3->click();
    QVERIFY(!editor.isVisible());
    // The retry moves the edited set to the end, as a successful edit does.
    QCOMPARE(rowCaptions(), QStringList({"Alpha", "Gamma", "Beta 2"}));
}

QTEST_MAIN(SetEditorTest)
#include "set_editor_test.moc"
