#pragma once
// The help window: the user guide with its bold headings, and the licence.
// Modal over its owner; built afresh for every opening.
#include <windows.h>

namespace arvento::win32 {

void OpenHelpWindow(HWND owner);

} // namespace arvento::win32
