/*
 * Makes a pump that throttles event processing by a captured timestamp.
 */
#include "ui/common/event_pump.h"

#include <QCoreApplication>
#include <chrono>

namespace arvento::ui {

Pump GuiPump()
{
    using Clock = std::chrono::steady_clock;
    return [last = Clock::time_point {}]() mutable {
        if (Clock::now() - last < std::chrono::milliseconds(5))
            return;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Stamped after processing, so the 5 ms gap runs from the end of the last pass.
        last = Clock::now();
    };
}

} // namespace arvento::ui
