#pragma once
// The folder pickers of the set editor: a folder browser shown modally over
// the program that hands back the chosen folder's full path.
//
// Paths are byte strings as the file system holds them; they are turned into
// text only for showing them in the dialog.
#include <QString>
#include <functional>
#include <string>

#include "present/editor_rules.h"

class QFileDialog;

namespace arvento::ui {

// Browse flags: the options of a folder browser (present/editor_rules.h),
// by the names the Windows shell gives them.
inline constexpr unsigned BIF_RETURNONLYFSDIRS = present::kBrowseOnlyFolders;
inline constexpr unsigned BIF_EDITBOX = present::kBrowseEditBox;
inline constexpr unsigned BIF_NEWDIALOGSTYLE = present::kBrowseNewStyle;
inline constexpr unsigned BIF_NONEWFOLDERBUTTON = present::kBrowseNoNewFolder;
inline constexpr unsigned BIF_BROWSEINCLUDEFILES = present::kBrowseFiles;

// The flags BrowseForDirectory shows its dialog with.
using present::BrowseFlags;

// The source picker: a folder browser without new-folder button, edit box or
// files (flags 0x0241). When directory names an existing directory, that folder
// is selected at opening. Returns true and sets directory to the chosen folder
// when the user confirms; returns false and leaves directory alone on cancel.
bool SelectDirectory(const QString& caption, const std::string& root, std::string& directory);

// The destination picker. caption is shown above the folder list; root is the
// folder at the top (empty, or not an existing directory: the whole file system,
// opening in the home directory). directory, when it names an existing directory,
// is selected at opening; otherwise it is emptied at entry, whatever follows.
// Returns true and sets directory to the chosen folder when the user confirms;
// on cancel returns false and directory keeps its value from entry.
//
// A chosen folder is given as an absolute path without a trailing separator,
// except the file-system root, which is "/".
bool BrowseForDirectory(const QString& caption, const std::string& root, std::string& directory, bool showEdit,
                        bool showFiles, bool allowNewFolder);

// --- test hook ---------------------------------------------------------
// What a picker asked for, as handed to the hook with the configured dialog.
struct FolderDialogRequest {
    QString caption;
    std::string root; // the top folder in force, empty = none
    std::string preselected; // the folder selected at opening, empty = none
    unsigned flags = 0;
};

// Stands in for the dialog's modal loop: it receives the dialog ready to be
// shown and returns what the loop would have, QDialog::Accepted (after
// selecting a folder in it, e.g. with dialog.selectFile) or QDialog::Rejected.
using FolderDialogHook = std::function<int(QFileDialog& dialog, const FolderDialogRequest& request)>;
// An empty hook restores the real modal dialog.
void setFolderDialogHook(FolderDialogHook hook);

} // namespace arvento::ui
