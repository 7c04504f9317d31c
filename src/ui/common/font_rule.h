#pragma once
class QWidget;

namespace arvento::ui {

// True on Windows 6 (Vista) and later, and on every other desktop.
bool IsVistaOrLater();
// Gives a window "Segoe UI" 9 pt when IsVistaOrLater(); controls that have no
// font of their own follow it. The font system substitutes the closest face.
void ApplyFontRule(QWidget* window);

} // namespace arvento::ui
