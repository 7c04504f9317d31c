#include "ui/event_pump.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdint>
#include <ctime>

namespace arvento::ui {

namespace {

// Milliseconds on a monotonic clock. The pump runs for every entry a walk
// visits and every chunk a copy moves, and when nothing is due this read is
// all it costs: the coarse clock is a memory read everywhere, while the
// precise one enters the kernel under some hypervisors (0.3 to 0.4 us a read,
// a third of a second per million files). Its ticks (1 to 4 ms) are fine
// grain enough for a 5 ms cadence.
std::int64_t nowMs()
{
#ifdef CLOCK_MONOTONIC_COARSE
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#else
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
}

} // namespace

void PumpEvents()
{
    static std::int64_t last = INT64_MIN / 2;
    if (nowMs() - last < 5)
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    last = nowMs();
}

Pump GuiPump()
{
    return &PumpEvents;
}

} // namespace arvento::ui
