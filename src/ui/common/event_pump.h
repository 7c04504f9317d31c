#pragma once
#include "platform/pump.h"

namespace arvento::ui {

// The windows' pump for the core's long loops: each call processes pending GUI
// events when at least 5 ms have passed since that pump last did, otherwise it
// returns at once (a clock read), so hot loops do not pay for event processing
// nobody can see. Each pump made keeps its own clock.
Pump GuiPump();

} // namespace arvento::ui
