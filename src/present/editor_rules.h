#pragma once
// The set editor's rules, written once for every front end: the name a set
// takes from its source folder, what the editor shows when it opens on a set,
// and what OK checks and writes. A front end shows the fields and calls these;
// it decides nothing about the set file itself.
#include <array>
#include <string>

#include "sets/backup_set.h"
#include "sets/profile_file.h"
#include "sets/set_file.h"

namespace arvento::present {

enum class EditorMode { Add, Edit };

// Marks an editor opened without a named set (Add mode, or a set whose name is empty).
inline constexpr const char* kNoSetId = "none";

// The filter box's presets, in their order.
inline constexpr std::array<const char*, 5> kFilterPresets = {
    "*.*",
    "*.doc;*.pdf;*.txt",
    "*.exe;*.dll",
    "*.doc;*.xsl;*.ppt;*.pps",
    "*.rar;*.7z;*.zip;*.ace;*.arj;*.cab;*.tar;*.lzh",
};

// The items of the subdirectories box, in their order.
inline constexpr std::array<const char*, 2> kSubItems = {"yes", "no"};

// The options of a folder picker, with the values the Windows shell gives
// them, so that a picker is described the same way by every front end.
inline constexpr unsigned kBrowseOnlyFolders = 0x0001; // only file-system folders can be confirmed
inline constexpr unsigned kBrowseEditBox = 0x0010; // an edit box for typing a folder name
inline constexpr unsigned kBrowseNewStyle = 0x0040; // new-style dialog (with a new-folder button)
inline constexpr unsigned kBrowseNoNewFolder = 0x0200; // no new-folder button
inline constexpr unsigned kBrowseFiles = 0x4000; // files are listed as well as folders

// The options the destination picker is shown with: only folders, the
// new-style dialog, plus an edit box, files, and no new-folder button when
// asked (0x0041, 0x0010, 0x4000, 0x0200).
unsigned BrowseFlags(bool showEdit, bool showFiles, bool allowNewFolder);

// The set's name derived from its source directory: the last component, where
// a separator at the very end belongs to the name ("C:\Data\" gives "Data\",
// "C:\" gives "C:\", "Data" gives "Data").
std::string SetNameFromSource(const std::string& source, char separator);

// What the editor's fields show when it opens.
struct EditorFields {
    std::string name;
    // The set's name as the set file holds it (a front end that shows the
    // caption decoded keeps these bytes for it).
    std::string storedName;
    std::string source;
    std::string destination;
    int subItem = 0; // index into kSubItems
    std::string filter;
};

// The fields for an editor opened in mode on the set setId (empty: no row
// selected, and the set file is not read) whose row shows caption: the stored
// values of the set, the sub item "no" only for a stored "no" (anything else
// shows "yes"), the filter empty when the key is missing, and "*.*" in Add mode.
EditorFields FieldsForOpening(EditorMode mode, const SetFileLocation& setFile, const std::string& setId,
                              const std::string& caption);

// The set the editor erases before it writes: the one it was opened on, or
// kNoSetId when there is none or the name box was empty once the editor was
// shown (Add mode hides it empty).
std::string EditedSetIdFor(const std::string& setId, const std::string& shownName);

// OK does anything at all only when the name is not empty.
bool MaySave(const std::string& name);

// OK's writing: erases the section editedSetId names (when it is not kNoSetId
// and exists), writes the five keys under a new identifier (Add) or setId
// (Edit), and flushes the file, so the erasure and the keys land together or
// a failure is thrown. Returns the section written.
std::string SaveEditedSet(ProfileFile& file, EditorMode mode, const std::string& setId, const std::string& editedSetId,
                          const EditorFields& fields);

} // namespace arvento::present
