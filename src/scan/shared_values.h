#pragma once
// Process-wide values shared by the walks, the list refresh, the run window
// and the main window's commands. They hold the set being evaluated or run.
#include <string>

namespace arvento {

extern std::string CurrentSource;
extern std::string CurrentDestination;
extern std::string CurrentFilter;
extern std::string CurrentSubdirs;

// 1 = stop: read at the entry of every walk invocation and after each file of a pass.
extern unsigned char StopRequested;
// Set to 1 by the status walk when a covered file differs from its backup copy.
extern unsigned char SetChanged;

} // namespace arvento
