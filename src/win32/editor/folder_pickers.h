#pragma once
// The folder pickers of the set editor: the shell's folder browser shown
// modally over the program, handing back the chosen folder's full path.
#include <windows.h>

#include <string>

namespace arvento::win32 {

// The flags BrowseForDirectory shows its dialog with: only file-system
// folders, the new-style dialog, plus an edit box, files, and no new-folder
// button when asked (0x0041, 0x0010, 0x4000, 0x0200).
unsigned BrowseFlags(bool showEdit, bool showFiles, bool allowNewFolder);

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

} // namespace arvento::win32
