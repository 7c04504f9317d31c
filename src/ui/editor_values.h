#pragma once
// The set editor's mode, shared between its opener and the editor.
#include <string>

namespace arvento::ui {

// Set by the opener before the editor is made: 1 = Add a set, 0 = Edit the selected one.
extern unsigned char AddingSet;
// The identifier of the set the editor was opened on, or kNoSetId when there
// is none (Add mode, or a set without a name). Written when the editor is shown.
extern std::string EditedSetId;
inline constexpr const char* kNoSetId = "none";

} // namespace arvento::ui
