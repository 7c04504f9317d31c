#pragma once
// The set editor: adds a set or changes the one selected in the main window.
// Modal over its owner; a new window for every opening.
#include <windows.h>

#include <functional>
#include <string>

#include "present/editor_rules.h"
#include "sets/set_file.h"

namespace arvento::win32 {

// What the editor is opened on.
struct EditorRequest {
    present::EditorMode mode = present::EditorMode::Add;
    // The set of the main window's selected row and that row's caption; empty
    // when no row is selected.
    std::string setId;
    std::string caption;
    SetFileLocation setFile;
    // Rebuilds the opener's list; called after a save, while the editor is still up.
    std::function<void()> rebuildList;
};

// Returns when the editor has closed; true when OK saved the set.
bool OpenSetEditor(HWND owner, const EditorRequest& request);

} // namespace arvento::win32
