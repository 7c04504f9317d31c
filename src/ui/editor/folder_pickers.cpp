#include "ui/editor/folder_pickers.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QSettings>
#include <QShowEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "ui/common/path_text.h"

namespace arvento::ui {

namespace {

FolderDialogHook& folderDialogHook()
{
    static FolderDialogHook hook;
    return hook;
}

// The dialog speaks Qt's form of paths, with "/" on every platform; the
// bytes handed back use the platform's separator.
constexpr char kSep = platform::kPathSeparator;

// Checked on the bytes themselves, so a name that is not valid text is found too.
bool isDirectory(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::path(path), ec);
}

// The file system's own bytes for a path the dialog gives as text. A name that
// is not valid text is shown with replacement characters and cannot be encoded
// back; such a component is matched against the names actually in its parent.
std::string existingPathBytes(const QString& path)
{
    const std::string direct = PathBytes(QDir::toNativeSeparators(path));
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(direct), ec) || !path.startsWith(QLatin1Char('/')))
        return direct;
    std::string bytes;
    for (const QString& component : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const std::string parent = bytes.empty() ? std::string(1, kSep) : bytes;
        std::string match = PathBytes(component);
        int matches = 0;
        for (std::filesystem::directory_iterator it(std::filesystem::path(parent), ec), end; !ec && it != end;
             it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (ShownPath(name) == component) {
                match = name;
                ++matches;
            }
        }
        if (matches > 1) // names that differ only where they are not text: cannot tell
            return direct;
        bytes += kSep;
        bytes += match;
    }
    return bytes.empty() ? std::string(1, kSep) : bytes;
}

// Absolute, no "." or ".." parts, no trailing separator except for "/" itself.
QString normalised(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// normalised() on bytes: absolute, lexically clean, no trailing separator but "/".
std::string normalisedBytes(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), ec);
    if (ec)
        absolute = std::filesystem::path(path);
    std::string text = absolute.lexically_normal().string();
    while (text.size() > 1 && text.back() == kSep)
        text.pop_back();
    return text;
}

bool isWithin(const QString& path, const QString& top)
{
    if (top.isEmpty() || top == QDir::rootPath())
        return true;
    return path == top || path.startsWith(top + QLatin1Char('/'));
}

// Qt's own (non-native) file dialog set up as a folder browser, so that every
// browse flag can be honoured the same way on every platform.
class FolderDialog : public QFileDialog {
public:
    FolderDialog(const QString& caption, const QString& root, unsigned flags)
        : root_(root)
    {
        setOption(QFileDialog::DontUseNativeDialog, true);
        setFileMode(QFileDialog::Directory);
        // Without the files flag only folders are listed; with it files are
        // listed too, but only a folder can be confirmed.
        setOption(QFileDialog::ShowDirsOnly, (flags & BIF_BROWSEINCLUDEFILES) == 0);
        setWindowTitle(QStringLiteral("Browse For Folder"));
        setLabelText(QFileDialog::Accept, QStringLiteral("OK"));
        setWindowModality(Qt::ApplicationModal);

        placeCaption(caption);

        const bool newFolder = (flags & BIF_NEWDIALOGSTYLE) != 0 && (flags & BIF_NONEWFOLDERBUTTON) == 0;
        if (auto* button = findChild<QToolButton*>(QStringLiteral("newFolderButton")))
            button->setVisible(newFolder);
        // The list's context menu offers the same command.
        if (auto* action = findChild<QAction*>(QStringLiteral("qt_new_folder_action"))) {
            action->setVisible(newFolder);
            action->setEnabled(newFolder);
        }

        const bool edit = (flags & BIF_EDITBOX) != 0;
        for (const char* name : {"fileNameLabel", "fileNameEdit"}) {
            if (auto* widget = findChild<QWidget*>(QLatin1String(name)))
                widget->setVisible(edit);
        }
        // A folder browser has no file types to choose from.
        for (const char* name : {"fileTypeLabel", "fileTypeCombo"}) {
            if (auto* widget = findChild<QWidget*>(QLatin1String(name)))
                widget->setVisible(false);
        }

        // Folder names only, as in a folder tree; the user can still show the
        // other columns from the header.
        setViewMode(QFileDialog::Detail);
        if (auto* tree = findChild<QTreeView*>(QStringLiteral("treeView"))) {
            for (int column = 1; column < 4; ++column)
                tree->setColumnHidden(column, true);
            tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        }

        // The sidebar is set every time: the toolkit remembers the last one
        // across dialogs, and a top folder must not leak into the next.
        if (!root_.isEmpty()) {
            setDirectory(root_);
            setSidebarUrls({QUrl::fromLocalFile(root_)});
        } else {
            // No top folder: the whole file system, opening where the user's
            // own folders are (the desktop's counterpart).
            setDirectory(QDir::homePath());
            setSidebarUrls({QUrl::fromLocalFile(QDir::rootPath()), QUrl::fromLocalFile(QDir::homePath())});
        }
    }

    // Selects the folder at opening: the list shows its parent with the
    // folder selected, so OK at once confirms it.
    void preselect(const QString& folder)
    {
        if (folder == root_) {
            setDirectory(folder); // the top itself: shown, and what OK gives
        } else {
            selectFile(folder);
            startFolder_ = folder;
        }
    }

    // The folder list, which has the keyboard from the opening on.
    QTreeView* folderList() const { return findChild<QTreeView*>(QStringLiteral("treeView")); }

    // Starts guarding the top folder once the dialog is set up.
    void keepWithinRoot()
    {
        if (root_.isEmpty())
            return;
        connect(this, &QFileDialog::directoryEntered, this, [this](const QString& entered) {
            if (!isWithin(normalised(entered), root_))
                setDirectory(root_);
        });
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QFileDialog::showEvent(event);
        // The keyboard starts in the folder list, on the folder the picker
        // starts in, so the arrow keys move through the folders at once (the
        // toolkit would put it in the name box, hidden here, or on OK, where
        // Enter would confirm the start folder unseen).
        QTreeView* list = folderList();
        if (!list)
            return;
        if (!startFolder_.isEmpty()) {
            for (const QModelIndex& row : list->selectionModel()->selectedRows()) {
                list->selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
                list->scrollTo(row);
            }
        }
        list->setFocus(Qt::OtherFocusReason);
        if (!keysWatched_) {
            keysWatched_ = true;
            list->installEventFilter(this);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Enter in the folder list confirms the selected folder, as OK does
        // (the toolkit would open the current folder instead and confirm that).
        if (watched == folderList() && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                if (!key->isAutoRepeat())
                    accept();
                return true;
            }
        }
        return QFileDialog::eventFilter(watched, event);
    }

public:
    void accept() override
    {
        // A folder typed into the edit box may lie above the top folder.
        const QString chosen = selectedFiles().value(0);
        if (!chosen.isEmpty() && !isWithin(normalised(chosen), root_))
            return;
        QFileDialog::accept();
    }

private:
    // The caption goes above the folder list, as its heading.
    void placeCaption(const QString& caption)
    {
        auto* label = new QLabel(caption, this);
        label->setObjectName(QStringLiteral("captionLabel"));
        label->setWordWrap(true);
        auto* grid = qobject_cast<QGridLayout*>(layout());
        if (!grid) {
            if (layout())
                layout()->addWidget(label);
            return;
        }
        struct Cell {
            QLayoutItem* item;
            int row, column, rowSpan, columnSpan;
        };
        std::vector<Cell> cells;
        while (grid->count() > 0) {
            Cell cell {};
            grid->getItemPosition(0, &cell.row, &cell.column, &cell.rowSpan, &cell.columnSpan);
            cell.item = grid->takeAt(0);
            cells.push_back(cell);
        }
        grid->addWidget(label, 0, 0, 1, -1);
        for (const Cell& cell : cells)
            grid->addItem(cell.item, cell.row + 1, cell.column, cell.rowSpan, cell.columnSpan);
    }

    QString root_;
    QString startFolder_;
    bool keysWatched_ = false;
};

// The toolkit's file dialog reads its browsing history (folders visited, the
// last one, the sidebar) from a settings file of its own when it is made and
// writes it back when it is destroyed. The program keeps nothing of the kind:
// while a dialog is made or destroyed, that settings file is one that can be
// neither read nor created (a name under a regular file), and afterwards the
// toolkit's settings are where they were.
class NoBrowsingHistory {
public:
    NoBrowsingHistory()
        : previous_(
            QFileInfo(QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QtProject")).fileName())
                .absolutePath())
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    }
    ~NoBrowsingHistory() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, previous_); }
    NoBrowsingHistory(const NoBrowsingHistory&) = delete;
    NoBrowsingHistory& operator=(const NoBrowsingHistory&) = delete;

private:
    QString previous_;
};

struct WithoutHistory {
    void operator()(QFileDialog* dialog) const
    {
        const NoBrowsingHistory none;
        delete dialog;
    }
};

// Shows one folder dialog; on confirmation sets chosen and returns true.
bool runFolderDialog(const QString& caption, const std::string& root, const std::string& start, unsigned flags,
                     std::string& chosen)
{
    FolderDialogRequest request;
    request.caption = caption;
    request.flags = flags;

    // A top folder that is not an existing directory counts as none.
    QString top;
    if (isDirectory(root)) {
        top = normalised(ShownPath(root));
        request.root = root;
    }

    const std::unique_ptr<FolderDialog, WithoutHistory> made([&] {
        const NoBrowsingHistory none;
        return new FolderDialog(caption, top, flags);
    }());
    FolderDialog& dialog = *made;
    QString preselected;
    if (isDirectory(start)) {
        const QString folder = normalised(ShownPath(start));
        if (isWithin(folder, top)) {
            dialog.preselect(folder);
            request.preselected = start;
            preselected = folder;
        }
    }
    dialog.keepWithinRoot();

    const FolderDialogHook& hook = folderDialogHook();
    const int result = hook ? hook(dialog, request) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    const QString selected = dialog.selectedFiles().value(0);
    if (selected.isEmpty())
        return false;
    const QString folder = normalised(selected);
    // The preselected folder confirmed as it is keeps the caller's bytes.
    chosen = (!preselected.isEmpty() && folder == preselected) ? normalisedBytes(start) : existingPathBytes(folder);
    return true;
}

} // namespace

bool SelectDirectory(const QString& caption, const std::string& root, std::string& directory)
{
    const unsigned flags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
    std::string chosen;
    if (!runFolderDialog(caption, root, directory, flags, chosen))
        return false;
    directory = std::move(chosen);
    return true;
}

bool BrowseForDirectory(const QString& caption, const std::string& root, std::string& directory, bool showEdit,
                        bool showFiles, bool allowNewFolder)
{
    if (!isDirectory(directory))
        directory.clear();
    std::string chosen;
    if (!runFolderDialog(caption, root, directory, BrowseFlags(showEdit, showFiles, allowNewFolder), chosen))
        return false;
    directory = std::move(chosen);
    return true;
}

void setFolderDialogHook(FolderDialogHook hook)
{
    folderDialogHook() = std::move(hook);
}

} // namespace arvento::ui
