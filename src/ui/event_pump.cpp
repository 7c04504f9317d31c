/*
 * Throttles GUI event processing to once per 5 ms, exposed as a core Pump.
 */
#include "ui/event_pump.h"

#include <QCoreApplication>
#include <chrono>

namespace arvento::ui {

void PumpEvents()
{
    using Clock = std::chrono::steady_clock;
    static Clock::time_point last {};
    const auto now = Clock::now();
    if (now - last < std::chrono::milliseconds(5))
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Stamped after processing, so the gap counts from when processing ended.
    last = Clock::now();
}

Pump GuiPump()
{
    return &PumpEvents;
}

} // namespace arvento::ui
