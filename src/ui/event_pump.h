#pragma once
#include "platform/pump.h"

namespace arvento::ui {

// The program's one pump: processes pending GUI events when at least 5 ms have
// passed since it last did, otherwise returns at once (a clock read), so hot
// loops do not pay for event processing nobody can see.
void PumpEvents();
// PumpEvents as a core Pump.
Pump GuiPump();

} // namespace arvento::ui
