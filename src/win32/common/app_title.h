#pragma once

namespace arvento::win32 {

// The application title: the main window's caption, the plain message box's
// and the error box's title.
inline constexpr const char* kApplicationTitle = "Arvento 2.3";

} // namespace arvento::win32
