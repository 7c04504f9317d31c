#pragma once
#include "present/message_rules.h"

namespace arvento::win32 {

// The application title: the main window's caption, the plain message box's
// and the error box's title.
using present::kApplicationTitle;

} // namespace arvento::win32
