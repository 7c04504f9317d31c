/*
 * Queues pokes from any thread onto the owner's thread, where a single-shot timer defers the
 * action until the gap since its last run passes.
 */
#include "ui/common/throttle.h"

namespace arvento::ui {

Throttle::Throttle(QObject* owner, std::function<void()> action, std::chrono::milliseconds gap)
    : QObject(owner)
    , action_(std::move(action))
    , gap_(gap)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { run(); });
}

void Throttle::poke()
{
    QMetaObject::invokeMethod(
        this, [this] { poked(); }, Qt::QueuedConnection);
}

void Throttle::poked()
{
    if (timer_.isActive())
        return;
    // Never run counts as a full gap; with gap 15 and a run 6 ms ago, the timer waits 9 ms.
    const auto since = std::chrono::milliseconds(last_.isValid() ? last_.elapsed() : gap_.count());
    if (since >= gap_)
        run();
    else
        timer_.start(gap_ - since);
}

void Throttle::run()
{
    last_.start();
    action_();
}

} // namespace arvento::ui
