#pragma once
// A focused push button is pressed with Enter as well as with Space, as on
// Windows. Only the button that has the focus: no button becomes a default
// button that Enter presses from another control.
class QAbstractButton;

namespace arvento::ui {

// Lets Enter (main or keypad) press button while button has the focus.
void PressWithEnter(QAbstractButton* button);

} // namespace arvento::ui
