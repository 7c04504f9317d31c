#pragma once
#include <QString>

#include "present/message_rules.h"

namespace arvento::ui {

// The application title: caption of the main window, the plain message box and the error box.
inline QString ApplicationTitle()
{
    return QString::fromUtf8(present::kApplicationTitle);
}

} // namespace arvento::ui
