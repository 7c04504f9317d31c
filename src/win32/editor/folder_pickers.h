#pragma once
// The folder pickers of the set editor: the shell's folder browser shown
// modally over the program, handing back the chosen folder's full path.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "present/editor_rules.h"

namespace arvento::win32 {

// The flags BrowseForDirectory shows its dialog with.
using present::BrowseFlags;

// The source picker: no new-folder button, edit box or files (0x0241),
// centred on the screen, directory selected at opening when it names an
// existing folder. True with directory set when the user confirms; false,
// directory left alone, on cancel.
bool SelectDirectory(HWND owner, const std::string& caption, const std::string& root, std::string& directory);

// The destination picker. root is the folder at the top (empty: the
// desktop); directory, when it names an existing folder, is selected at
// opening, otherwise it is emptied at entry, whatever follows. True with
// directory set when the user confirms; on cancel false, and directory keeps
// its value from entry. A drive's root keeps its final backslash (C:\).
bool BrowseForDirectory(HWND owner, const std::string& caption, const std::string& root, std::string& directory,
                        bool showEdit, bool showFiles, bool allowNewFolder);

// --- test seam --------------------------------------------------------
enum class FolderPicker { Source, Destination };

// What a picker would show: which one, its caption, the folder at its top
// (empty: the desktop), the folder selected at opening (empty: none) and
// whether it has a new-folder button.
struct FolderPickerRequest {
    FolderPicker picker = FolderPicker::Source;
    std::string caption;
    std::string root;
    std::string start;
    bool newFolderButton = false;
};
// While a hook is set, no picker is shown: the hook receives what it would
// show and returns the folder chosen, or nothing for Cancel. An empty hook
// restores the real pickers.
using FolderPickerHook = std::function<std::optional<std::string>(const FolderPickerRequest& request)>;
void setFolderPickerHook(FolderPickerHook hook);

} // namespace arvento::win32
