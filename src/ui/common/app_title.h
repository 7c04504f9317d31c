#pragma once
#include <QString>

namespace arvento::ui {

// The application title: caption of the main window, the plain message box and the error box.
inline QString ApplicationTitle()
{
    return QStringLiteral("Arvento 2.3");
}

} // namespace arvento::ui
